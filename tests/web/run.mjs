// The browser tests of the web build, in Debian's Chromium driven by
// playwright-core:
//   (a) the canvas shows exactly the pixels vardan-replay --shots gives for
//       the same keys and clock, before every key;
//   (b) a save made in the page is still in the game folder after a reload,
//       byte for byte the native save of the same run;
//   (c) an uploaded broken scenario or computer profile gets the game's error
//       screen, the same as native, and the folder keeps its files;
//   (d) every demo page draws and ends on its key;
//   (e) a browser without the WebAssembly features gets a message instead;
//   (f) touch.mjs: the game played by taps on phone and tablet screens, the
//       picture's size and even pixels, the offline copy and its updates,
//       the autosave, "Play again", and pages without console errors.
//
//   node tests/web/run.mjs --site build/web/site --replay build/release/apps/vardan-replay
//                          [--data data] [--only NAME] [--bench]
//
// --bench instead times the all-computer nine-empire game and a plasma frame
// in the browser (bench/web_speed.sh).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseKeys, browserKey } from './keyfile.mjs';
import { readPng } from './png.mjs';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(root, 'build/web/site')));
const replay = path.resolve(option('--replay', path.join(root, 'build/release/apps/vardan-replay')));
const data = path.resolve(option('--data', path.join(root, 'data')));
const only = option('--only', '');
const bench = args.includes('--bench');
const clock = '3600', date = '03-15-1998';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no Chromium on PATH (Debian package chromium)');
}

// --- The native run --------------------------------------------------------------
function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vardan-web-'));
  for (const f of fs.readdirSync(data)) fs.copyFileSync(path.join(data, f), path.join(dir, f));
  return dir;
}
function nativeRun(keysText, extraFiles = {}) {
  const dir = scratch();
  for (const [name, bytes] of Object.entries(extraFiles)) fs.writeFileSync(path.join(dir, name), bytes);
  fs.writeFileSync(path.join(dir, 'run.keys'), keysText);
  try {
    execFileSync(replay, ['--clock', clock, '--date', date, '--shots', 'shots', 'run.keys'], { cwd: dir, stdio: 'pipe' });
  } catch (e) {
    if (e.status !== 1) throw e;  // 1: the program ended after a fatal error
  }
  const shots = fs.readdirSync(path.join(dir, 'shots')).filter((f) => f.endsWith('.png')).sort();
  return { dir, shots: shots.map((f) => path.join(dir, 'shots', f)) };
}

// --- The page --------------------------------------------------------------------
let browser, base;

async function openGame(context, query = '') {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('  page error:', e.message));
  await page.goto(`${base}/vardan.html?test=1&clock=${clock}&date=${date}${query}`);
  await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
  return page;
}

async function canvasRgb(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height}, expected ${b.width}x${b.height}`;
  for (let i = 0; i < a.rgb.length; i++) {
    if (a.rgb[i] !== b.rgb[i]) {
      const p = Math.floor(i / 3);
      return `pixel (${p % a.width}, ${Math.floor(p / a.width)}) differs`;
    }
  }
  return null;
}

// A left click on the frame's pixel x, y. Before the program starts the
// canvas has no size yet: it is given the game's 640 x 480 to aim at.
async function clickPixel(page, x, y) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen');
    if (!c.width) { c.width = 640; c.height = 480; }
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, sx: b.width / c.width, sy: b.height / c.height };
  });
  await page.mouse.click(r.left + (x + 0.5) * r.sx, r.top + (y + 0.5) * r.sy);
}

// Types every key (and makes every click), starts the program and compares
// the canvas with each native shot just before its key is taken.
// `onKey(n, page)` runs at key n.
async function playAndCompare(page, keys, shots, onKey) {
  for (const k of keys) {
    const click = /^\0\0(\d+),(\d+)$/.exec(k);
    if (click) await clickPixel(page, +click[1], +click[2]);
    else await page.keyboard.press(browserKey(k));
  }
  await page.evaluate(() => window.vardanTest.start());
  for (let n = 1; n <= shots.length; n++) {
    await page.waitForFunction((n) => window.vardanTest.at === n && window.vardanTest.release, n, { timeout: 60000 });
    if (onKey) await onKey(n, page);
    const diff = firstDifference(await canvasRgb(page), readPng(fs.readFileSync(shots[n - 1])));
    if (diff && process.env.VARDAN_WEB_KEEP) fs.writeFileSync(`/tmp/web-shot-${n}.png`, Buffer.from((await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'))).split(',')[1], 'base64'));
    if (diff) throw new Error(`screen before key ${n} (${JSON.stringify(keys[n - 1])}): ${diff}`);
    await page.evaluate(() => window.vardanTest.release());
  }
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

for (const keyFile of ['docs/images/game.keys', 'docs/images/ai_combat.keys']) {
  test(`pixels: ${keyFile}`, async () => {
    const text = fs.readFileSync(path.join(root, keyFile), 'utf8');
    const native = nativeRun(text);
    const context = await browser.newContext();
    try {
      const page = await openGame(context);
      await playAndCompare(page, parseKeys(text), native.shots);
      if (native.shots.length < 5) throw new Error('the native run made too few shots');
    } finally {
      await context.close();
      fs.rmSync(native.dir, { recursive: true, force: true });
    }
  });
}

test('clicks on the map move the cursor as on the desktop', async () => {
  // Two cells of the map and one click beside it, then a fort where the
  // cursor stands: every screen as native.
  const text = '\\s\nt\n\\r\n0\nclick 215 250\nclick 355 185\nclick 10 10\nf\nx\n';
  const native = nativeRun(text);
  const context = await browser.newContext({ viewport: { width: 1280, height: 1100 } });
  try {
    const page = await openGame(context);
    await playAndCompare(page, parseKeys(text), native.shots);
    if (native.shots.length !== 9) throw new Error(`the native run made ${native.shots.length} shots, not 9`);
  } finally {
    await context.close();
    fs.rmSync(native.dir, { recursive: true, force: true });
  }
});

test('save survives a reload, byte for byte the native save', async () => {
  // The game of game.keys, saved with "g"; the key after it is asked for
  // only once the save has reached IndexedDB.
  const text = fs.readFileSync(path.join(root, 'docs/images/game.keys'), 'utf8') + '\ng\nt\n';
  const keys = parseKeys(text);
  const native = nativeRun(text);
  const context = await browser.newContext();
  try {
    const expected = fs.readFileSync(path.join(native.dir, 'save1.scn'));
    const page = await openGame(context);
    await playAndCompare(page, keys, native.shots);
    if (native.shots.length !== keys.length) throw new Error('the native run ended early');
    await page.reload();
    await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
    await page.evaluate(() => window.vardanTest.start());
    await page.waitForFunction(() => window.VardanFiles.list().length > 0);
    const saved = await page.evaluate(() => Array.from(window.VardanFiles.read('save1.scn')));
    if (Buffer.compare(Buffer.from(saved), expected) !== 0) throw new Error('save1.scn differs from the native save');

    // The panel downloads it as it is.
    await page.click('#files summary');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#file-list a:text-is("save1.scn")')]);
    if (download.suggestedFilename() !== 'save1.scn') throw new Error('the download is named ' + download.suggestedFilename());
    const file = await download.path();
    if (Buffer.compare(fs.readFileSync(file), expected) !== 0) throw new Error('the downloaded save1.scn differs');

    // Reset, once confirmed, leaves the shipped files only.
    page.once('dialog', (d) => d.accept());
    await Promise.all([page.waitForNavigation(), page.click('#reset')]);
    await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
    await page.evaluate(() => window.vardanTest.start());
    await page.waitForFunction(() => window.VardanFiles.list().length > 0);
    const after = await page.evaluate(() => window.VardanFiles.list());
    const shipped = fs.readdirSync(data).filter((f) => !f.startsWith('.')).sort();
    if (JSON.stringify(after) !== JSON.stringify(shipped)) throw new Error('after the reset the folder holds ' + after.join(' '));
  } finally {
    await context.close();
    fs.rmSync(native.dir, { recursive: true, force: true });
  }
});

test('a victory: the screens and the best results, as native', async () => {
  // Both empires of the duel to the computer: a victory in round 94.
  const text = '\\s\nt\ntype duel.scn\n\\r\n1\n0\nrepeat 300 N\n';
  const native = nativeRun(text);
  const context = await browser.newContext();
  try {
    const expected = fs.readFileSync(path.join(native.dir, 'bestturn.txt'));
    if (Buffer.compare(expected, fs.readFileSync(path.join(data, 'bestturn.txt'))) === 0)
      throw new Error('the native run won no best result');
    const page = await openGame(context);
    await playAndCompare(page, parseKeys(text), native.shots);
    const best = await page.evaluate(() => Array.from(window.VardanFiles.read('bestturn.txt')));
    if (Buffer.compare(Buffer.from(best), expected) !== 0) throw new Error('bestturn.txt differs from the native one');
  } finally {
    await context.close();
    fs.rmSync(native.dir, { recursive: true, force: true });
  }
});

// Broken files uploaded into the folder end the program on the game's error
// screen, as native, and the folder keeps its files: a scenario (read at the
// prompt) and a computer player's profile (read in a computer's turn, below
// code built without exceptions: the error still reaches main).
const brokenUploads = [
  { what: 'scenario', name: 'broken.scn', keys: '\\s\nt\ntype broken.scn\n\\r\nx\n',
    text: () => fs.readFileSync(path.join(data, 'default.scn'), 'latin1').split('\n').slice(0, 12).join('\n') },
  { what: 'computer profile', name: 'default.ai', keys: '\\s\nt\n\\r\n1\n0\nN\nx\n', text: () => 'x\n' },
];
for (const upload of brokenUploads) {
  test(`uploaded broken ${upload.what}: the error screen, files kept`, async () => {
    const broken = upload.text();
    const native = nativeRun(upload.keys, { [upload.name]: broken });
    const context = await browser.newContext();
    try {
      const page = await openGame(context);
      page.on('dialog', (d) => d.accept());  // "already in the game folder. Replace it?"
      await playAndCompare(page, parseKeys(upload.keys), native.shots, async (n, page) => {
        if (n !== 1) return;
        await page.setInputFiles('#upload', { name: upload.name, mimeType: 'text/plain', buffer: Buffer.from(broken, 'latin1') });
        await page.waitForFunction(({ name, size }) => window.VardanFiles.list().includes(name) &&
                                     window.VardanFiles.read(name).length === size,
                                   { name: upload.name, size: Buffer.byteLength(broken, 'latin1') });
      });
      await page.waitForFunction(() => window.vardanTest.ended !== null);
      const status = await page.evaluate(() => window.vardanTest.ended);
      if (status !== 1) throw new Error('the program ended with status ' + status + ', expected 1');
      const files = await page.evaluate(() => window.VardanFiles.list());
      for (const f of fs.readdirSync(data)) if (!f.startsWith('.') && !files.includes(f)) throw new Error(f + ' is gone from the folder');
    } finally {
      await context.close();
      fs.rmSync(native.dir, { recursive: true, force: true });
    }
  });
}

// The change watch of the browser's files: a computer player's profile
// broken after the game has read it, by an upload (a new file renamed onto
// the name) or by a write into the file itself, is read again at the next
// computer turn and ends the program on the error screen, as a fresh start
// with the broken file does natively.
const profileChanges = [
  ['uploaded', async (page) => {
    page.on('dialog', (d) => d.accept());
    await page.setInputFiles('#upload', { name: 'default.ai', mimeType: 'text/plain', buffer: Buffer.from('x\n') });
    await page.waitForFunction(() => window.VardanFiles.read('default.ai').length === 2);
  }],
  ['written in place', (page) => page.evaluate(() => {
    const fd = Module.FS.open('default.ai', 'r+');
    Module.FS.write(fd, new Uint8Array([120, 10]), 0, 2, 0);
    Module.FS.ftruncate(fd.fd, 2);
    Module.FS.close(fd);
  })],
  ['emptied by an open', (page) => page.evaluate(() => Module.FS.close(Module.FS.open('default.ai', 'w')))],
];
for (const [how, change] of profileChanges) {
  test(`a computer profile ${how} during a game is read again`, async () => {
    // Two rounds with the shipped profile, the change, another round.
    const keys = parseKeys('\\s\nt\n\\r\n1\n0\nN\nN\nN\nx\n');
    const context = await browser.newContext();
    try {
      const page = await openGame(context);
      for (const k of keys) await page.keyboard.press(browserKey(k));
      await page.evaluate(() => { window.vardanTest.autoUntil = 7; window.vardanTest.start(); });
      await page.waitForFunction(() => window.vardanTest.at === 8 && window.vardanTest.release, null, { timeout: 60000 });
      await change(page);
      await page.evaluate(() => { window.vardanTest.autoUntil = Infinity; window.vardanTest.release(); });
      // A change the watch missed: the game plays on with the old profile
      // and waits at the last key.
      await page.waitForFunction(() => window.vardanTest.ended !== null, null, { timeout: 20000 });
      const status = await page.evaluate(() => window.vardanTest.ended);
      if (status !== 1) throw new Error('the program ended with status ' + status + ', expected 1 (the error)');
    } finally {
      await context.close();
    }
  });
}

test('a browser without the WebAssembly features the programs need: a message, no program', async () => {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    // The engine's answer for the page's probe module, as an older browser's.
    await page.addInitScript(() => { WebAssembly.validate = () => false; });
    const loaded = [];
    page.on('request', (r) => { if (/\.(js|wasm)$/.test(r.url()) && !r.url().includes('/js/')) loaded.push(r.url()); });
    for (const name of ['vardan', 'plasma']) {
      await page.goto(`${base}/${name}.html`);
      const status = await page.textContent('#status');
      if (!/cannot run the WebAssembly/.test(status)) throw new Error(`${name}.html says: ${status}`);
    }
    if (loaded.length) throw new Error('loaded ' + loaded.join(' '));
  } finally {
    await context.close();
  }
  // And the probe passes in this Chromium.
  const context2 = await browser.newContext();
  try {
    const page = await context2.newPage();
    await page.goto(`${base}/plasma.html`);
    if (!(await page.evaluate(() => VardanPage.wasmFeatures()))) throw new Error('the probe fails in Chromium');
  } finally {
    await context2.close();
  }
});

test('key mapping: browser keys as PC scan codes and characters', async () => {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${base}/plasma.html`);
    // [code, key, modifiers] -> [scan, character] or null (types nothing)
    const cases = [
      [['KeyA', 'a'], [0x1E, 97]], [['KeyA', 'A', 's'], [0x1E, 65]], [['KeyQ', 'q', 'c'], [0x10, 17]],
      [['KeyX', 'x', 'a'], [0x2D, 0]], [['KeyE', '€', 'ca'], null], [['KeyQ', '@', 'ca'], [0x10, 64]], [['KeyE', '€'], null],
      [['Digit7', '/', 's'], [0x08, 47]], [['Numpad7', 'Home'], [0x47, 55]], [['Numpad7', '7'], [0x47, 55]],
      [['Numpad0', 'Insert'], [0x52, 48]], [['NumpadDecimal', 'Delete'], [0x53, 46]], [['NumpadEnter', 'Enter'], [0x1C, 13]],
      [['Enter', 'Enter'], [0x1C, 13]], [['Escape', 'Escape'], [0x01, 27]], [['Backspace', 'Backspace'], [0x0E, 8]],
      [['Space', ' '], [0x39, 32]], [['ArrowUp', 'ArrowUp'], [0x48, 0]], [['ArrowDown', 'ArrowDown'], [0x50, 0]],
      [['ArrowLeft', 'ArrowLeft'], [0x4B, 0]], [['ArrowRight', 'ArrowRight'], [0x4D, 0]], [['PageUp', 'PageUp'], [0x49, 0]],
      [['PageDown', 'PageDown'], [0x51, 0]], [['ShiftLeft', 'Shift'], [0x2A, 0]], [['F1', 'F1'], [0x3B, 0]],
      [['Comma', ',', ''], [0x33, 44]], [['MetaLeft', 'Meta'], null], [['Dead', 'Dead'], null],
    ];
    const got = await page.evaluate((cases) => cases.map(([[code, key, mods = '']]) => {
      const k = VardanKeys.press({ code, key, shiftKey: mods.includes('s'), ctrlKey: mods.includes('c'),
                                   altKey: mods.includes('a'), repeat: false });
      return k ? [k.scan, k.character] : null;
    }), cases);
    cases.forEach(([input, expected], i) => {
      if (JSON.stringify(got[i]) !== JSON.stringify(expected))
        throw new Error(`${JSON.stringify(input)}: ${JSON.stringify(got[i])}, expected ${JSON.stringify(expected)}`);
    });
  } finally {
    await context.close();
  }
});

for (const demo of ['plasma', 'fluxa', 'fluxb', 'fluxc', 'fluxd', 'fluxe', 'demo', 'zumfa']) {
  test(`demo page: ${demo}`, async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      page.on('pageerror', (e) => console.log('  page error:', e.message));
      await page.addInitScript(() => {
        window.endedStatus = () => {
          const v = document.documentElement.dataset.ended;
          return v === undefined ? null : Number(v);
        };
      });
      await page.goto(`${base}/${demo}.html`);
      // Draws: the picture has more than one colour.
      const colourful = () => page.evaluate(() => {
        const c = document.getElementById('screen');
        if (!c.width) return false;
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        for (let i = 4; i < d.length; i += 4)
          if (d[i] !== d[0] || d[i + 1] !== d[1] || d[i + 2] !== d[2]) return true;
        return false;
      });
      const deadline = Date.now() + 90000;
      let drew = false, graphics = false;
      // Ends on its key: Esc, pressed until the program ends (the text
      // screens and the showcase's effects each take one).
      while (Date.now() < deadline) {
        await page.waitForTimeout(700);
        const state = await page.evaluate(() => ({ w: document.getElementById('screen').width, ended: endedStatus() }));
        if (state.w === 320) graphics = true;
        if (await colourful()) drew = true;
        if (state.ended !== null) break;
        // Held for a moment, as a hand holds it: zumfa looks at the held
        // keys once a frame, and a press released at once may fall between.
        if (drew) {
          await page.keyboard.down('Escape');
          await page.waitForTimeout(250);
          await page.keyboard.up('Escape');
        }
      }
      const ended = await page.evaluate(() => endedStatus());
      if (!drew || !graphics) throw new Error('the page drew no picture in the graphics mode');
      if (ended !== 0) throw new Error('the program did not end on its key (status ' + ended + ')');
    } finally {
      await context.close();
    }
  });
}

// The touch screen, the picture's size and evenness, the offline copy, the
// autosave and "Play again" (touch.mjs).
const { touchTests } = await import('./touch.mjs');
touchTests({ test, nativeRun, readPng, firstDifference, canvasRgb, serve, site, data, root, replay, clock, date,
             browser: () => browser, base: () => base });

async function main() {
  const server = await serve(site);
  base = `http://127.0.0.1:${server.address().port}`;
  const launchArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
  // For looking into the engine only (V8's tiers, say): never in a measure.
  if (process.env.JS_FLAGS) launchArgs.push('--js-flags=' + process.env.JS_FLAGS);
  browser = await chromium.launch({ executablePath: findChromium(), args: launchArgs });
  let passed = 0, failed = 0;
  try {
    if (bench) {
      const { runBench } = await import('./bench.mjs');
      await runBench({ browser, base, replay, data, root, site, serve });
    } else {
      for (const t of tests) {
        if (only && !t.name.includes(only)) continue;
        const started = Date.now();
        try {
          await t.fn();
          passed++;
          console.log(`ok   ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
        } catch (e) {
          failed++;
          console.log(`FAIL ${t.name}: ${e.message}`);
        }
      }
      console.log(`${passed} passed, ${failed} failed`);
    }
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
