// The browser build on phones, tablets and big screens, in Chromium:
//   - the game played by taps only (the keys on the screen, the device
//     keyboard at the scenario prompt, a tap on the map) at 390 x 844 in
//     both orientations and at 1024 x 768: the canvas shows exactly the
//     pixels vardan-replay --shots gives for the same keys;
//   - the picture's size in the room left to it, and a test pattern whose
//     game pixels are the same size within one device pixel;
//   - the site offline after one visit, and a changed site taken whole (and
//     not at all while half of it is put up);
//   - the autosave: a closed page plays on from "autosave" into the save of
//     the game without the break;
//   - "Play again" after the program ended;
//   - every page without console errors or missing files.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { parseKeys, browserKey } from './keyfile.mjs';

// A step of a game played by taps: a key of the pad [code, key], a
// character typed on the device keyboard, a tap on the picture's pixel, or
// the pad's layer key (no key of the game).
const tapSteps = [
  { tap: ['Space', ' '] }, { tap: ['KeyT', 't'] },
  ...'default'.split('').map((c) => ({ text: c })), { tap: ['Enter', 'Enter'] },
  { layer: true }, { tap: ['Digit0', '0'] }, { layer: true },
  { tap: ['KeyF', 'f'] }, { tap: ['Numpad7', '7'] }, { tap: ['Numpad8', '8'] }, { click: [215, 250] },
  { tap: ['ArrowRight', 'ArrowRight'] }, { tap: ['KeyT', 't'] }, { tap: ['Escape', 'Escape'] },
  { tap: ['KeyG', 'g'] }, { tap: ['KeyE', 'E'] },
  { tap: ['Space', ' '] }, { tap: ['Space', ' '] }, { tap: ['Space', ' '] },
];
const keyLine = { Space: '\\s', Enter: '\\r', Escape: '\\e', Backspace: '\\b', ArrowUp: '\\x00H',
                  ArrowDown: '\\x00P', ArrowLeft: '\\x00K', ArrowRight: '\\x00M', PageUp: '\\x00I', PageDown: '\\x00Q' };
const keyFileOf = (steps) => steps.filter((s) => !s.layer).map((s) => {
  if (s.text) return s.text;
  if (s.click) return `click ${s.click[0]} ${s.click[1]}`;
  return keyLine[s.tap[0]] || s.tap[1];
}).join('\n') + '\n';

const touchViewports = [
  { name: 'phone portrait', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  { name: 'phone landscape', viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 },
  { name: 'tablet', viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2 },
];

export function touchTests(h) {
  const { test, nativeRun, readPng, firstDifference, canvasRgb, clock, date } = h;
  const query = `test=1&clock=${clock}&date=${date}`;

  async function openGame(context, base, extra = '') {
    const page = await context.newPage();
    page.on('pageerror', (e) => console.log('  page error:', e.message));
    await page.goto(`${base}/vardan.html?${query}${extra}`);
    await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
    return page;
  }

  // The screen just before key n is taken is the native shot n.
  async function expectShot(page, n, shot, what) {
    await page.waitForFunction((n) => window.vardanTest.at === n && window.vardanTest.release, n, { timeout: 30000 });
    const diff = firstDifference(await canvasRgb(page), readPng(fs.readFileSync(shot)));
    if (diff) throw new Error(`screen before key ${n} (${what}): ${diff}`);
    await page.evaluate(() => window.vardanTest.release());
  }

  async function tapPixel(page, x, y) {
    const r = await page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return { left: b.left, top: b.top, sx: b.width / 640, sy: b.height / 480 };
    });
    await page.touchscreen.tap(r.left + (x + 0.5) * r.sx, r.top + (y + 0.5) * r.sy);
  }

  // Plays the steps one by one, each compared with the native screen.
  async function playByTaps(page, steps, shots) {
    let n = 0;
    for (const s of steps) {
      if (s.layer) {
        await page.tap('#pad-right button[data-key="layer"]');
        continue;
      }
      if (s.text) {
        // The device keyboard is open: the text field has the focus.
        await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('text-catcher'),
                                   null, { timeout: 10000 });
        await page.keyboard.insertText(s.text);
      } else if (s.click) {
        await tapPixel(page, s.click[0], s.click[1]);
      } else {
        await page.tap(`#pad button[data-code="${s.tap[0]}"][data-key="${s.tap[1]}"]`);
      }
      n++;
      await expectShot(page, n, shots[n - 1], JSON.stringify(s));
    }
    if (n !== shots.length) throw new Error(`the native run made ${shots.length} shots for ${n} keys`);
  }

  for (const v of touchViewports) {
    test(`taps only, ${v.name} (${v.viewport.width} x ${v.viewport.height}): the native screens and save`, async () => {
      const native = nativeRun(keyFileOf(tapSteps));
      const context = await h.browser().newContext({ ...v, hasTouch: true, isMobile: true });
      try {
        const page = await openGame(context, h.base());
        if (!(await page.evaluate(() => document.body.classList.contains('pad')))) throw new Error('no keys on the screen');
        // Keys at least 44 x 44 CSS pixels, all inside the window.
        const small = await page.evaluate(() => Array.from(document.querySelectorAll('#pad button')).map((b) => b.getBoundingClientRect())
          .filter((r) => r.width < 44 || r.height < 44 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight).length);
        if (small) throw new Error(`${small} keys are smaller than 44 x 44 or off the screen`);
        await page.evaluate(() => window.vardanTest.start());
        await playByTaps(page, tapSteps, native.shots);
        // Held sideways the keys are beside the picture, upright under it.
        const [left, right, view] = await page.evaluate(() => ['pad-left', 'pad-right', 'view'].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
        }));
        const beside = left.right <= view.left && right.left >= view.right;
        const under = left.top >= view.bottom && right.top >= view.bottom;
        if (v.viewport.width > v.viewport.height ? !beside : !under) throw new Error('the keys are not where they belong');
        const saved = await page.evaluate(() => Array.from(window.VardanFiles.read('save1.scn')));
        if (Buffer.compare(Buffer.from(saved), fs.readFileSync(path.join(native.dir, 'save1.scn'))) !== 0)
          throw new Error('save1.scn differs from the native save');
        // Nothing scrolled or zoomed.
        const moved = await page.evaluate(() => [scrollX, scrollY, visualViewport ? visualViewport.scale : 1]);
        if (moved[0] || moved[1] || moved[2] !== 1) throw new Error('the page moved: ' + moved.join(' '));
      } finally {
        await context.close();
        fs.rmSync(native.dir, { recursive: true, force: true });
      }
    });
  }

  test('every key on the screen and of the device keyboard is the key it names', async () => {
    const context = await h.browser().newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
    try {
      const page = await openGame(context, h.base());
      // Each key of both layers: what VardanKeys makes of its event.
      const got = await page.evaluate(() => {
        const all = {};
        const take = () => {
          for (const b of document.querySelectorAll('#pad button[data-code]')) {
            const k = VardanKeys.press(VardanPad.keyEvent(b.dataset.code, b.dataset.key, /^[A-Z]$/.test(b.dataset.key)));
            all[b.dataset.code + ' ' + b.dataset.key] = k && k.counts ? [k.scan, k.character] : null;
          }
        };
        take();
        document.querySelector('#pad-right button[data-key="layer"]').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
        take();
        return all;
      });
      const ch = (c) => c.charCodeAt(0);
      // Every key the game reads, with its scan code and character.
      const expected = {
        'Numpad7 7': [0x47, ch('7')], 'Numpad8 8': [0x48, ch('8')], 'Numpad9 9': [0x49, ch('9')],
        'Numpad4 4': [0x4B, ch('4')], 'Numpad5 5': [0x4C, ch('5')], 'Numpad6 6': [0x4D, ch('6')],
        'Numpad1 1': [0x4F, ch('1')], 'Numpad2 2': [0x50, ch('2')], 'Numpad3 3': [0x51, ch('3')],
        'NumpadSubtract -': [0x4A, ch('-')], 'NumpadAdd +': [0x4E, ch('+')],
        'ArrowUp ArrowUp': [0x48, 0], 'ArrowDown ArrowDown': [0x50, 0], 'ArrowLeft ArrowLeft': [0x4B, 0],
        'ArrowRight ArrowRight': [0x4D, 0], 'PageUp PageUp': [0x49, 0], 'PageDown PageDown': [0x51, 0],
        'Escape Escape': [0x01, 27], 'Space  ': [0x39, 32], 'Enter Enter': [0x1C, 13], 'Backspace Backspace': [0x0E, 8],
      };
      const letters = { f: 0x21, c: 0x2E, u: 0x16, m: 0x32, a: 0x1E, n: 0x31, i: 0x17, t: 0x14, s: 0x1F, d: 0x20,
                        h: 0x23, g: 0x22, e: 0x12, q: 0x10, y: 0x15, b: 0x30 };
      for (const l of 'fcumanitsdhgy'.split('')) expected[`Key${l.toUpperCase()} ${l}`] = [letters[l], ch(l)];
      for (const l of 'FCUMANTEQ'.split('')) expected[`Key${l} ${l}`] = [letters[l.toLowerCase()], ch(l)];
      for (const l of 'qbe'.split('')) expected[`Key${l.toUpperCase()} ${l}`] = [letters[l], ch(l)];
      for (let d = 0; d <= 9; d++) expected[`Digit${d} ${d}`] = [d === 0 ? 0x0B : d + 1, ch(String(d))];
      const wrong = Object.entries(expected).filter(([k, v]) => JSON.stringify(got[k]) !== JSON.stringify(v))
        .map(([k, v]) => `${k}: ${JSON.stringify(got[k])}, expected ${JSON.stringify(v)}`);
      const extra = Object.keys(got).filter((k) => !(k in expected));
      if (wrong.length || extra.length) throw new Error(wrong.concat(extra.map((k) => 'unexpected key ' + k)).join('; '));

      // The device keyboard's characters: the key of the US layout that types each.
      const typed = await page.evaluate(() => ['d', 'A', '7', '.', '_', ':', ' ', '\u00e9'].map((c) => {
        const e = VardanPad.characterEvent(c);
        const k = e && VardanKeys.press(e);
        return k ? [k.scan, k.character] : null;
      }));
      const want = [[0x20, 100], [0x1E, 65], [0x08, 55], [0x34, 46], [0x0C, 95], [0x27, 58], [0x39, 32], null];
      if (JSON.stringify(typed) !== JSON.stringify(want)) throw new Error('typed: ' + JSON.stringify(typed));
    } finally {
      await context.close();
    }
  });

  // --- The picture -----------------------------------------------------------
  // [viewport, device pixel ratio, touch]
  // [viewport, device pixel ratio, touch, page]
  const screens = [[1920, 960, 1, false], [1536, 730, 1, false], [1536, 730, 1.25, false], [1366, 768, 1, false],
                   [1366, 768, 1.5, false], [844, 390, 3, true], [390, 844, 3, true], [1024, 768, 2, true],
                   [1920, 960, 1, false, 'play.html'], [1366, 768, 1.5, false, 'play.html'], [390, 844, 3, true, 'play.html']];
  test('the picture fills its room with even pixels (the game\'s page and the network game\'s)', async () => {
    const problems = [];
    for (const [width, height, dpr, touch, other] of screens) {
      const context = await h.browser().newContext({ viewport: { width, height }, deviceScaleFactor: dpr,
                                                     hasTouch: touch, isMobile: touch });
      try {
        let page;
        if (other) {
          page = await context.newPage();
          await page.goto(`${h.base()}/${other}`);
        } else {
          page = await openGame(context, h.base());
        }
        for (const stripes of ['columns', 'rows']) {
          // The program is held before its start: the test draws the frame.
          const geometry = await page.evaluate(async (stripes) => {
            const c = document.getElementById('screen');
            c.width = 640; c.height = 480;
            const status = document.querySelector('#stage > #status');
            if (status) status.hidden = true;  // "Loading ..." lies on the picture
            const g = c.getContext('2d');
            g.fillStyle = '#000'; g.fillRect(0, 0, 640, 480);
            g.fillStyle = '#fff';
            for (let i = 0; i < 640; i += 2) {
              if (stripes === 'columns') g.fillRect(i, 0, 1, 480);
              else if (i < 480) g.fillRect(0, i, 640, 1);
            }
            VardanPicture.current.fit();
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
            const v = document.getElementById('view').getBoundingClientRect();
            const s = document.getElementById('stage').getBoundingClientRect();
            return { view: [v.left, v.top, v.width, v.height], stage: [s.width, s.height] };
          }, stripes);
          const [left, top, w, hgt] = geometry.view;
          const cover = Math.max(w / geometry.stage[0], hgt / geometry.stage[1]);
          const where = `${other || 'vardan.html'} ${width}x${height}@${dpr}`;
          if (stripes === 'columns' && cover < 0.9) problems.push(`${where}: the picture covers ${(cover * 100).toFixed(1)} %`);
          if (Math.abs(w * 3 - hgt * 4) > 4 / dpr) problems.push(`${where}: ${w} x ${hgt} is not 4:3`);
          // The whole window as its device pixels show it (a clip would be
          // resampled at a fractional ratio); the picture cut out of it.
          const png = readPng(await page.screenshot());
          // Its first game pixel is white: found within a device pixel of
          // where the page put it.
          const white = (x, y) => png.rgb[3 * (y * png.width + x)] > 127;
          let x0 = Math.round(left * dpr), y0 = Math.round(top * dpr);
          const pw = Math.round(w * dpr), ph = Math.round(hgt * dpr);
          if (stripes === 'columns') { x0--; if (!white(x0, y0 + (ph >> 1))) x0++; if (!white(x0, y0 + (ph >> 1))) x0++; }
          else { y0--; if (!white(x0 + (pw >> 1), y0)) y0++; if (!white(x0 + (pw >> 1), y0)) y0++; }
          // Along the middle, the run of device pixels of each game pixel.
          const runs = [];
          let run = 0, last = -1;
          const count = stripes === 'columns' ? pw : ph;
          for (let i = 0; i < count; i++) {
            const p = stripes === 'columns' ? ((y0 + Math.floor(ph / 2)) * png.width + x0 + i)
                                            : ((y0 + i) * png.width + x0 + Math.floor(pw / 2));
            const light = png.rgb[3 * p] > 127 ? 1 : 0;
            if (light !== last && run) { runs.push(run); run = 0; }
            last = light;
            run++;
          }
          runs.push(run);
          const inner = runs.slice(1, -1);
          const expected = stripes === 'columns' ? 640 : 480;
          const spread = Math.max(...inner) - Math.min(...inner);
          if (runs.length !== expected || spread > 1)
            problems.push(`${where} ${stripes}: ${runs.length} game pixels (of ${expected}), ` +
                          `${Math.min(...inner)} to ${Math.max(...inner)} device pixels each`);
        }
      } finally {
        await context.close();
      }
    }
    if (problems.length) throw new Error(problems.join('; '));
  });

  // --- The autosave and Play again ---------------------------------------------
  test('autosave: a page closed in a human turn plays on from "autosave" into the same save', async () => {
    const straight = nativeRun('\\s\nt\n\\r\n0\nf\n\\x00M\ng\n');
    const resumed = '\\s\nt\ntype autosave\n\\r\n0\nf\n\\x00M\ng\n';
    const context = await h.browser().newContext();
    let native = null;
    try {
      const first = await openGame(context, h.base());
      for (const k of parseKeys('\\s\nt\n\\r\n0\nf\n')) await first.keyboard.press(browserKey(k));
      await first.evaluate(() => window.vardanTest.start());
      for (let n = 1; n <= 4; n++) {
        await first.waitForFunction((n) => window.vardanTest.at === n && window.vardanTest.release, n);
        await first.evaluate(() => window.vardanTest.release());
      }
      // The map waits for its first key: the turn has begun. The tab goes.
      await first.waitForFunction(() => window.vardanTest.at === 5 && window.vardanTest.release);
      await first.close();

      const page = await openGame(context, h.base());
      native = nativeRun(resumed, { 'autosave.scn': await autosaveOf(straight.dir) });
      for (const k of parseKeys(resumed)) await page.keyboard.press(browserKey(k));
      await page.evaluate(() => window.vardanTest.start());
      for (let n = 1; n <= native.shots.length; n++) await expectShot(page, n, native.shots[n - 1], 'after the break');
      await page.waitForFunction(() => window.VardanFiles.list().includes('save1.scn'));
      const saved = await page.evaluate(() => Array.from(window.VardanFiles.read('save1.scn')));
      if (Buffer.compare(Buffer.from(saved), fs.readFileSync(path.join(straight.dir, 'save1.scn'))) !== 0)
        throw new Error('the game played on from the autosave saved another game');
    } finally {
      await context.close();
      fs.rmSync(straight.dir, { recursive: true, force: true });
      if (native) fs.rmSync(native.dir, { recursive: true, force: true });
    }
  });

  // The autosave the desktop program writes in the same game.
  async function autosaveOf(dir) {
    const keys = path.join(dir, 'autosave.keys');
    fs.writeFileSync(keys, '\\s\nt\n\\r\n0\n');
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardan-autosave-'));
    try {
      for (const f of fs.readdirSync(h.data)) fs.copyFileSync(path.join(h.data, f), path.join(folder, f));
      execFileSync(h.replay, ['--autosave', '--clock', clock, '--date', date, keys], { cwd: folder, stdio: 'pipe' });
      return fs.readFileSync(path.join(folder, 'autosave.scn'));
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }

  test('play again: the ended program starts anew in the same folder', async () => {
    // A typo at the scenario prompt ends the program with its error.
    const native = nativeRun('\\s\nt\ntype nosuch\n\\r\nx\n');
    const context = await h.browser().newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    try {
      const page = await openGame(context, h.base());
      await page.evaluate(() => window.vardanTest.start());
      const steps = [{ tap: ['Space', ' '] }, { tap: ['KeyT', 't'] }, ...'nosuch'.split('').map((c) => ({ text: c })),
                     { tap: ['Enter', 'Enter'] }, { layer: true }, { tap: ['KeyT', 'T'] }];
      // Any key leaves the error: x there, T (on the second layer) here.
      await playByTaps(page, steps, native.shots);
      await page.waitForFunction(() => window.vardanTest.ended === 1);
      if (await page.isHidden('#again')) throw new Error('no "Play again" after the end');
      await page.tap('#again');
      await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function' &&
                                       window.vardanTest.ended === null);
      await page.tap('#pad button[data-code="Space"]');
      await page.evaluate(() => window.vardanTest.start());
      await expectShot(page, 1, native.shots[0], 'the motto again');
      if (!(await page.isHidden('#again'))) throw new Error('"Play again" still shown');
      const files = await page.evaluate(() => window.VardanFiles.list());
      if (!files.includes('default.scn')) throw new Error('the folder is gone: ' + files.join(' '));
    } finally {
      await context.close();
      fs.rmSync(native.dir, { recursive: true, force: true });
    }
  });

  // --- Offline ---------------------------------------------------------------
  test('offline after one visit; a changed site is taken whole', async () => {
    // A copy of the site of its own, to change.
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'vardan-site-'));
    fs.cpSync(h.site, copy, { recursive: true });
    const server = await h.serve(copy);
    const base = `http://127.0.0.1:${server.address().port}`;
    const native = nativeRun('\\s\nt\n\\r\n0\ng\nt\n');
    const context = await h.browser().newContext();
    try {
      const first = await context.newPage();
      await first.goto(`${base}/index.html`);
      await first.evaluate(() => Promise.race([navigator.serviceWorker.ready,
        new Promise((resolve, reject) => setTimeout(() => reject(new Error('no service worker')), 30000))]));
      await first.close();

      await context.setOffline(true);
      for (const name of ['index.html', 'plasma.html']) {
        const p = await context.newPage();
        await p.goto(`${base}/${name}`);
        if (name === 'plasma.html') await p.waitForFunction(() => document.getElementById('screen').width === 320, null, { timeout: 20000 });
        await p.close();
      }
      const page = await openGame(context, base);
      for (const k of parseKeys('\\s\nt\n\\r\n0\ng\nt\n')) await page.keyboard.press(browserKey(k));
      await page.evaluate(() => window.vardanTest.start());
      for (let n = 1; n <= native.shots.length; n++) await expectShot(page, n, native.shots[n - 1], 'offline');
      const saved = await page.evaluate(() => Array.from(window.VardanFiles.read('save1.scn')));
      if (Buffer.compare(Buffer.from(saved), fs.readFileSync(path.join(native.dir, 'save1.scn'))) !== 0)
        throw new Error('the offline save differs from the native one');
      await page.close();

      // A new version: two files changed, the service worker written anew.
      await context.setOffline(false);
      const html = path.join(copy, 'vardan.html');
      fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('</body>', '<p id="version2" hidden></p>\n</body>'));
      fs.appendFileSync(path.join(copy, 'js/chrome.js'), '\nwindow.version2 = true;\n');
      execFileSync('cmake', [`-DSITE=${copy}`, `-DTEMPLATE=${path.join(h.root, 'apps/web/sw.js.in')}`, '-P',
                             path.join(h.root, 'apps/web/service_worker.cmake')]);
      // Half put up: the new service worker, one file still the old one.
      // The new version is not taken (nor any of its files).
      const script = path.join(copy, 'js/chrome.js');
      const newScript = fs.readFileSync(script);
      fs.cpSync(path.join(h.site, 'js/chrome.js'), script);
      const half = await context.newPage();
      await half.goto(`${base}/vardan.html`);
      const state = await half.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
        for (let i = 0; i < 200 && registration.installing; i++) await new Promise((r) => setTimeout(r, 50));
        return { waiting: !!registration.waiting, caches: (await caches.keys()).length,
                 html: (await (await (await caches.open((await caches.keys())[0])).match('vardan.html')).text()) };
      });
      if (state.waiting || state.caches !== 1 || state.html.includes('version2'))
        throw new Error('a half put up version was taken: ' + JSON.stringify({ ...state, html: undefined }));
      await half.close();
      fs.writeFileSync(script, newScript);
      const next = await context.newPage();
      await next.goto(`${base}/vardan.html`);
      // The page found the new version untouched: it takes it and reloads.
      // Both changed files are new in the page: no mix of two versions.
      await next.waitForFunction(() => document.getElementById('version2') && window.version2, null, { timeout: 30000 });
      const cached = await next.evaluate(async () => {
        const names = await caches.keys();
        const cache = await caches.open(names[0]);
        const text = async (f) => (await (await cache.match(f)).text());
        return { names, html: await text('vardan.html'), js: await text('js/chrome.js'), css: await text('style.css') };
      });
      if (cached.names.length !== 1) throw new Error('caches: ' + cached.names.join(' '));
      for (const [f, body] of [['vardan.html', cached.html], ['js/chrome.js', cached.js], ['style.css', cached.css]])
        if (body !== fs.readFileSync(path.join(copy, f), 'utf8')) throw new Error(f + ' in the cache is not the new one');
      await next.close();
      await context.setOffline(true);
      const again = await context.newPage();
      await again.goto(`${base}/vardan.html`);
      if (!(await again.evaluate(() => document.getElementById('version2') && window.version2)))
        throw new Error('offline, the old version came back');
    } finally {
      await context.close();
      server.close();
      fs.rmSync(copy, { recursive: true, force: true });
      fs.rmSync(native.dir, { recursive: true, force: true });
    }
  });

  // --- Console errors ----------------------------------------------------------
  test('every page loads without console errors or missing files', async () => {
    const problems = [];
    const pages = ['index.html', 'vardan.html', 'play.html', 'plasma.html', 'fluxa.html', 'fluxb.html', 'fluxc.html',
                   'fluxd.html', 'fluxe.html', 'demo.html', 'zumfa.html'];
    for (const touch of [false, true]) {
      const context = await h.browser().newContext(touch ? { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true } : {});
      try {
        for (const name of pages) {
          const page = await context.newPage();
          page.on('console', (m) => { if (m.type() === 'error') problems.push(`${name}: ${m.text()}`); });
          page.on('pageerror', (e) => problems.push(`${name}: ${e.message}`));
          page.on('response', (r) => { if (r.status() >= 400) problems.push(`${name}: ${r.status()} ${r.url()}`); });
          await page.goto(`${h.base()}/${name}`);
          await page.waitForTimeout(600);
          await page.close();
        }
      } finally {
        await context.close();
      }
    }
    if (problems.length) throw new Error(problems.join('; '));
  });

  test('a tap on a demo\'s picture ends it', async () => {
    for (const demo of ['plasma', 'zumfa']) {
      const context = await h.browser().newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
      try {
        const page = await context.newPage();
        await page.goto(`${h.base()}/${demo}.html`);
        await page.waitForFunction(() => document.getElementById('screen').width > 0, null, { timeout: 20000 });
        const deadline = Date.now() + 30000;
        while (Date.now() < deadline && !(await page.evaluate(() => document.documentElement.dataset.ended !== undefined))) {
          const r = await page.evaluate(() => { const b = document.getElementById('screen').getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; });
          await page.touchscreen.tap(r[0], r[1]);
          await page.waitForTimeout(400);
        }
        const ended = await page.evaluate(() => document.documentElement.dataset.ended);
        if (ended !== '0') throw new Error(`${demo} did not end on taps (${ended})`);
      } finally {
        await context.close();
      }
    }
  });
}
