// The browser client of a network game, in Debian's Chromium driven by
// playwright-core: a real `vardan --host` (SDL's offscreen drivers) serves
// its page; the page, given the join code, shows the host's screen pixel for
// pixel (the motto screen, against vardan-replay --shots of the same
// folder) and its status line; a wrong code is closed with its reason. The
// play page of the browser build's own site, served from elsewhere and
// given host=HOST:PORT (or the address typed into its field), shows the
// same pixels. On a host in Xvfb, whose keyboard the test types on, a seated
// phone page's keys, typed and tapped on its keys on the screen, play its
// empire's turn and the host's own key does not. No page logs an error.
//
//   node tests/web/net.mjs --vardan build/release/apps/vardan --replay build/release/apps/vardan-replay \
//        [--site build/web/site]
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPng } from './png.mjs';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const vardan = path.resolve(option('--vardan', path.join(root, 'build/release/apps/vardan')));
const replay = path.resolve(option('--replay', path.join(root, 'build/release/apps/vardan-replay')));
const site = path.resolve(option('--site', path.join(root, 'build/web/site')));
const data = path.join(root, 'data');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error('no Chromium on PATH (Debian package chromium)');
}

function playFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vardan-net-'));
  for (const f of fs.readdirSync(data)) fs.copyFileSync(path.join(data, f), path.join(dir, f));
  return dir;
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function canvasRgb(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

const sameRgb = (a, b) => a.width === b.width && a.height === b.height && Buffer.compare(Buffer.from(a.rgb), Buffer.from(b.rgb)) === 0;

// Xvfb on the first free display from :400, for a host whose own keyboard
// the test types on (bench/xkeys.py, XTest); null without Xvfb.
async function virtualX() {
  const which = spawnSyncOk('sh', ['-c', 'command -v Xvfb']);
  if (!which) return null;
  for (let n = 400; n < 500; n++) {
    if (fs.existsSync(`/tmp/.X11-unix/X${n}`) || fs.existsSync(`/tmp/.X${n}-lock`)) continue;
    const server = spawn('Xvfb', [`:${n}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    for (let i = 0; i < 100; i++) {
      if (fs.existsSync(`/tmp/.X11-unix/X${n}`)) return { display: `:${n}`, server };
      if (server.exitCode !== null) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    server.kill();
  }
  return null;
}

function spawnSyncOk(command, argv) {
  try {
    execFileSync(command, argv, { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A host started in a game folder of its own; resolves with its join code.
async function startHost(folder, port, extraEnv) {
  const env = { ...process.env, SDL_AUDIODRIVER: 'dummy', HOME: folder,
                XDG_CONFIG_HOME: path.join(folder, '.config'), XDG_DATA_HOME: path.join(folder, '.data'), ...extraEnv };
  const host = spawn(vardan, ['--host', '--listen', `127.0.0.1:${port}`, '--nosound'], { cwd: folder, env });
  let out = '';
  host.stdout.on('data', (d) => { out += d; });
  host.stderr.on('data', (d) => { out += d; });
  const deadline = Date.now() + 15000;
  while (!/join code ([0-9a-f]{20})/.test(out)) {
    if (Date.now() > deadline || host.exitCode !== null) throw new Error('the host did not start: ' + out);
    await new Promise((r) => setTimeout(r, 50));
  }
  return { host, code: out.match(/join code ([0-9a-f]{20})/)[1], output: () => out };
}

// The lines of the host's record after its comments and clock lines.
const recordedKeys = (folder) =>
  fs.readFileSync(path.join(folder, 'netgame-1.keys'), 'utf8').split('\n').filter((l) => l && !l.startsWith('#') && !l.startsWith('--'));

async function main() {
  // The motto screen as the native program shows it.
  const shots = playFolder();
  fs.writeFileSync(path.join(shots, 'keys.txt'), 'x\n');
  execFileSync(replay, ['--shots', 'shots', 'keys.txt'], { cwd: shots });
  const motto = readPng(fs.readFileSync(path.join(shots, 'shots/00001.png')));

  const folder = playFolder();
  const port = await freePort();
  const { host, code } = await startHost(folder, port, { SDL_VIDEODRIVER: 'offscreen' });

  const launchArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: findChromium(), args: launchArgs });
  const siteServer = await serve(site);
  let failed = 0;
  const showsMotto = async (page) => {
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames || 0) >= 1, null, { timeout: 10000 });
    for (let i = 0; i < 50; i++) {
      if (sameRgb(await canvasRgb(page), motto)) return;
      await page.waitForTimeout(100);
    }
    throw new Error('the canvas is not the host\'s motto screen');
  };
  const check = async (name, fn) => {
    try {
      await fn();
      console.log(`ok   ${name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}: ${e.message}`);
    }
  };
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.log('  page error:', e.message));
    // Every page loads without console errors or missing files.
    const troubles = [];
    const watch = (p, name) => {
      p.on('console', (m) => { if (m.type() === 'error') troubles.push(`${name}: ${m.text()}`); });
      p.on('response', (r) => { if (r.status() >= 400 && !r.url().includes('/../')) troubles.push(`${name}: ${r.status()} ${r.url()}`); });
    };
    watch(page, 'the host\'s page');
    await check('the page from the host shows the host\'s screen and status', async () => {
      await page.goto(`http://127.0.0.1:${port}/play.html#code=${code}&name=Web`);
      await showsMotto(page);
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith("The host's keys play."), null, { timeout: 5000 });
      const connection = await page.textContent('#connection');
      if (!connection.includes('watching')) throw new Error('connection says: ' + connection);
      if (await page.locator('#host').count()) throw new Error('the host\'s own page asks for a host');
    });
    await check('the static site\'s play page joins the host it names and shows its screen', async () => {
      const other = await browser.newPage();
      other.on('pageerror', (e) => console.log('  page error:', e.message));
      watch(other, 'the site\'s page');
      const sitePort = siteServer.address().port;
      await other.goto(`http://127.0.0.1:${sitePort}/index.html`);
      if (!(await other.locator('a[href="play.html"]').count())) throw new Error('the index does not link play.html');
      await other.goto(`http://127.0.0.1:${sitePort}/play.html?host=127.0.0.1:${port}&code=${code}&seat=1&name=Site`);
      await showsMotto(other);
      const seated = 'connected, at the seat of empire 1';
      await other.waitForFunction((t) => document.getElementById('connection').textContent === t, seated, { timeout: 5000 });
      // Its keys and clicks are messages the host's strict reader takes (a
      // malformed one closes the connection); the host's keys play now, so
      // they count for nothing.
      await other.focus('#screen');
      await other.keyboard.press('x');
      await other.keyboard.press('ArrowUp');
      await other.mouse.click(100, 100);
      await other.waitForTimeout(500);
      const connection = await other.textContent('#connection');
      if (connection !== seated) throw new Error('after keys the connection says: ' + connection);
      await other.close();
      // Or with the address and the code typed into its fields.
      const typed = await browser.newPage();
      watch(typed, 'the site\'s page, typed');
      await typed.goto(`http://127.0.0.1:${sitePort}/play.html`);
      await typed.click('#join');
      const asked = await typed.textContent('#connection');
      if (!asked.includes('address')) throw new Error('Join without an address says: ' + asked);
      await typed.fill('#host', `127.0.0.1:${port}`);
      await typed.fill('#code', code);
      await typed.click('#join');
      await showsMotto(typed);
      await typed.close();
    });
    await check('a wrong code is closed with its reason', async () => {
      const other = await browser.newPage();
      await other.goto(`http://127.0.0.1:${port}/play.html#code=0000&name=Web`);
      await other.waitForFunction(() => document.getElementById('connection').textContent === 'closed by the host: wrong code', null, { timeout: 5000 });
      await other.close();
    });
    await check('a name the host would refuse is said so by the page, which does not send it', async () => {
      const other = await browser.newPage();
      for (const [name, why] of [['Zo%C3%AB', 'no accents'], ['a'.repeat(17), 'at most 16 characters']]) {
        await other.goto(`http://127.0.0.1:${port}/play.html#code=${code}&seat=2&name=${name}`);
        await other.waitForFunction((w) => document.getElementById('connection').textContent.startsWith('the host would refuse that name') &&
                                    document.getElementById('connection').textContent.includes(w), why, { timeout: 5000 });
        await other.goto('about:blank');
      }
      await other.close();
    });
    await check('a reloaded page takes its seat back with the secret it keeps; another tab cannot', async () => {
      const other = await browser.newPage();
      const url = `http://127.0.0.1:${port}/play.html#code=${code}&seat=3&name=Kim`;
      const seated = 'connected, at the seat of empire 3';
      await other.goto(url);
      await other.waitForFunction((t) => document.getElementById('connection').textContent === t, seated, { timeout: 5000 });
      await other.reload();
      await other.waitForFunction((t) => document.getElementById('connection').textContent === t, seated, { timeout: 5000 });
      const stranger = await browser.newPage();  // a tab of its own: no secret
      await stranger.goto(url);
      await stranger.waitForFunction(() => document.getElementById('connection').textContent === 'closed by the host: seat taken', null, { timeout: 5000 });
      await stranger.close();
      await other.close();
    });
    await check('the host serves its page and nothing else', async () => {
      const r = await page.request.get(`http://127.0.0.1:${port}/../../etc/passwd`);
      if (r.status() !== 404) throw new Error('status ' + r.status());
      const js = await page.request.get(`http://127.0.0.1:${port}/js/keys.js`);
      if (js.status() !== 200 || !(await js.text()).includes('VardanKeys')) throw new Error('no keys.js');
    });
    await check('a seated browser player\'s keys play its empire\'s turn, and only then', async () => {
      const x = await virtualX();
      if (!x) {
        console.log('  (no Xvfb: the host\'s keyboard cannot be typed on; skipped)');
        return;
      }
      const played = playFolder();
      let seated = null;
      try {
        const gamePort = await freePort();
        const { host: game, code: gameCode } = await startHost(played, gamePort, { DISPLAY: x.display, SDL_VIDEODRIVER: 'x11' });
        seated = game;
        // A phone's page: the keys on the screen as well as a keyboard.
        const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2,
                                                 hasTouch: true, isMobile: true });
        const player = await phone.newPage();
        player.on('pageerror', (e) => console.log('  page error:', e.message));
        await player.goto(`http://127.0.0.1:${gamePort}/play.html#code=${gameCode}&seat=1&name=Ann`);
        await player.waitForFunction(() => document.getElementById('connection').textContent === 'connected, at the seat of empire 1', null, { timeout: 10000 });
        // The host's window is up once its first frame has come.
        await player.waitForFunction(() => Number(document.getElementById('screen').dataset.frames || 0) >= 1, null, { timeout: 10000 });
        await player.waitForTimeout(300);
        // The host's keyboard: the motto, the title, the duel (empire 1
        // human), and the game begins.
        const hostKeys = (...keys) => execFileSync('python3', [path.join(root, 'bench/xkeys.py'), ...keys],
                                                  { env: { ...process.env, DISPLAY: x.display } });
        hostKeys('space', 't', 'd', 'u', 'e', 'l', 'Return', '0');
        await player.waitForFunction(() => document.getElementById('status').textContent.startsWith('Your turn (empire 1).'), null, { timeout: 15000 });
        const before = recordedKeys(played);
        // The host's keys are not the seat's: dropped. The page's keys count:
        // typed, and tapped on its keys on the screen (a cursor key, a
        // capital of the second layer, an arrow).
        hostKeys('E');
        await player.focus('#screen');
        await player.keyboard.press('ArrowRight');
        await player.tap('#pad button[data-code="Numpad7"]');
        await player.tap('#pad-right button[data-key="layer"]');
        await player.tap('#pad button[data-code="KeyF"][data-key="F"]');
        await player.tap('#pad button[data-code="ArrowUp"]');
        for (let i = 0; i < 100 && recordedKeys(played).length < before.length + 4; i++) await player.waitForTimeout(100);
        const added = recordedKeys(played).slice(before.length);
        if (before[before.length - 1] !== '0') throw new Error('the host\'s keys were not taken: ' + JSON.stringify(before));
        if (JSON.stringify(added) !== JSON.stringify(['\\x00\\x4D', '7', 'F', '\\x00\\x48']))
          throw new Error('the turn took ' + JSON.stringify(added));
        await phone.close();
      } finally {
        if (seated) seated.kill();
        x.server.kill();
        fs.rmSync(played, { recursive: true, force: true });
      }
    });
    await check('the pages load without console errors or missing files', async () => {
      if (troubles.length) throw new Error(troubles.join('; '));
    });
  } finally {
    await browser.close();
    siteServer.close();
    host.kill();
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(shots, { recursive: true, force: true });
  }
  console.log(failed ? `${failed} failed` : 'all passed');
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
