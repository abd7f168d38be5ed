// Redraws the index page's pictures of the demos (apps/web/site/images/):
// each demo page's canvas a second and a half after its picture appeared.
// The game's picture is its title (docs/images/title.png).
//
//   python3 -m http.server 8000 --bind 127.0.0.1 -d build/web/site &
//   node tests/web/images.mjs http://127.0.0.1:8000
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const base = process.argv[2] || 'http://127.0.0.1:8000';
const out = path.join(root, 'apps/web/site/images');
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args });
for (const demo of ['plasma', 'fluxa', 'fluxb', 'fluxc', 'fluxd', 'fluxe', 'demo', 'zumfa']) {
  const page = await browser.newPage();
  await page.goto(`${base}/${demo}.html`);
  if (demo === 'zumfa') {  // its text screen first
    await page.waitForFunction(() => document.getElementById('screen').width > 0);
    await page.waitForTimeout(500);
    await page.keyboard.press('Space');
  }
  await page.waitForFunction(() => document.getElementById('screen').width === 320, null, { timeout: 30000 });
  await page.waitForTimeout(demo === 'demo' ? 3000 : 1500);
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  fs.writeFileSync(path.join(out, demo + '.png'), Buffer.from(url.split(',')[1], 'base64'));
  await page.close();
}
fs.copyFileSync(path.join(root, 'docs/images/title.png'), path.join(out, 'vardan.png'));
await browser.close();
