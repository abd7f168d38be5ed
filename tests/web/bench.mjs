// The browser build's speed against the native build's (bench/web_speed.sh):
//   - the all-computer game on the nine-empire scenario (clock 43200), a
//     spectator "N" (a whole round) per key for ROUNDS rounds, then "s": the
//     game stops before its victory (round 248), so no tune is timed; in the
//     browser a tune waits on the page's clock, natively the headless clock
//     only moves. Each browser timing runs from the program's start to the
//     moment it takes the "s" key, that is to the end of the last empire-turn.
//     Native (vardan-replay on the keys up to the "s") and browser runs are
//     interleaved in one run: native, browser cold (the first game after the
//     page loads), browser warm (the same game again in the same page, the
//     program started once more), browser reloaded (the first game after the
//     page is loaded again: the module is in the browser's cache), native,
//     ...; the saves the "s" writes are compared with the native one, byte
//     for byte;
//   - plasma frames per second on the plasma page (paced by the display, as
//     on the desktop).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseKeys, browserKey } from './keyfile.mjs';

const clock = '43200';
const opening = '\\s\nt\ntype nine.scn\n\\r\n1\n0\n';

function scratch(data) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vardan-bench-'));
  for (const f of fs.readdirSync(data)) fs.copyFileSync(path.join(data, f), path.join(dir, f));
  return dir;
}

function replayRun(replay, dir, keys, finalSave) {
  fs.writeFileSync(path.join(dir, 'bench.keys'), keys);
  const args = ['--clock', clock, ...(finalSave ? ['--final-save', finalSave] : []), 'bench.keys'];
  const t = process.hrtime.bigint();
  execFileSync(replay, args, { cwd: dir, stdio: 'pipe' });
  return Number(process.hrtime.bigint() - t) / 1e9;
}

// Empire-turns the keys played, as the turn cycle counts them
// (`vardan-replay --turns`).
function empireTurns(replay, dir, keys) {
  fs.writeFileSync(path.join(dir, 'turns.keys'), keys);
  const r = spawnSync(replay, ['--clock', clock, '--turns', 'turns.keys'], { cwd: dir, encoding: 'latin1' });
  const m = /(\d+) empire-turns played/.exec(r.stderr || '');
  if (r.status !== 0 || !m) throw new Error('vardan-replay --turns: ' + (r.stderr || r.error));
  return Number(m[1]);
}

// PROFILE=N: Chromium's CPU profile (DevTools protocol) of the first cold
// and warm games, the N functions with the most time of their own (a build
// linked with --profiling-funcs names the program's functions).
async function startProfile(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  return {
    async begin() { await cdp.send('Profiler.start'); },
    async end(name) {
      const { profile } = await cdp.send('Profiler.stop');
      const self = new Map();
      const dt = profile.timeDeltas;
      const byId = new Map(profile.nodes.map((n) => [n.id, n]));
      let total = 0;
      profile.samples.forEach((id, k) => {
        const f = byId.get(id).callFrame;
        const key = f.functionName || `(${f.url.split('/').pop() || 'program'})`;
        self.set(key, (self.get(key) || 0) + (dt[k] || 0));
        total += dt[k] || 0;
      });
      const idle = (self.get('(idle)') || 0);
      console.log(`  profile, ${name} game: ${(total / 1000).toFixed(0)} ms sampled, ${(idle / 1000).toFixed(0)} ms idle`);
      for (const [f, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, Number(process.env.PROFILE)))
        console.log(`    ${(us / 1000).toFixed(1).padStart(7)} ms ${(100 * us / total).toFixed(1).padStart(5)} %  ${f}`);
    },
  };
}

const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

// One game in the page: its keys typed, the program started (`begin`), timed
// to the moment it takes the "s" key; then it saves, quits and ends. Returns
// the seconds and the save's bytes.
async function browserGame(page, keys, saveKey, saveName, begin, profiler, name) {
  for (const k of keys) await page.keyboard.press(browserKey(k));
  if (begin === 'start' && process.env.COLD_DELAY) await page.waitForTimeout(Number(process.env.COLD_DELAY));
  if (profiler) await profiler.begin();
  const seconds = await page.evaluate(async ({ saveKey, begin }) => {
    const t = window.vardanTest;
    t.autoUntil = saveKey - 1;
    t.ended = null;
    const started = performance.now();
    if (begin === 'start') t.start(); else window.Module.callMain([]);
    await new Promise((resolve) => {
      const watch = () => { if (t.at === saveKey && t.release) resolve(); else setTimeout(watch, 2); };
      watch();
    });
    // From the program's start (the folder is ready then) to the "s".
    return (t.atTime - Math.max(started, t.started || 0)) / 1000;
  }, { saveKey, begin });
  if (profiler) await profiler.end(name);
  await page.evaluate(() => { const t = window.vardanTest; t.autoUntil = Infinity; t.release(); });
  await page.waitForFunction(() => window.vardanTest.ended !== null, null, { timeout: 60000 });
  const status = await page.evaluate(() => window.vardanTest.ended);
  if (status !== 0) throw new Error('the program ended with status ' + status);
  const save = Buffer.from(await page.evaluate((n) => Array.from(window.VardanFiles.read(n)), saveName));
  return { seconds, save };
}

export async function runBench({ browser, base, replay, data, site, serve }) {
  const rounds = Number(process.env.ROUNDS || 200);
  const runs = Number(process.env.RUNS || 5);
  const played = `${opening}repeat ${rounds} N\n`;
  const keysText = `${played}s\nq\nn\n`;
  const keys = parseKeys(keysText);
  const saveKey = parseKeys(played).length + 1;
  const dir = scratch(data);
  try {
    // The reference: the whole key file natively, its save; and the rounds'
    // empire-turns, counted.
    replayRun(replay, dir, keysText);
    const expected = fs.readFileSync(path.join(dir, 'save1.scn'));
    fs.rmSync(path.join(dir, 'save1.scn'));
    const turns = empireTurns(replay, dir, played);
    const startUp = Math.min(...[0, 1, 2].map(() => replayRun(replay, dir, opening)));

    const native = [], cold = [], warm = [], reloaded = [];
    for (let i = 0; i < runs; i++) {
      native.push(replayRun(replay, dir, played));
      const context = await browser.newContext();
      const page = await context.newPage();
      page.on('pageerror', (e) => console.log('  page error:', e.message));
      await page.goto(`${base}/vardan.html?test=1&clock=${clock}`);
      await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
      const profiler = process.env.PROFILE && i === 0 ? await startProfile(context, page) : null;
      const first = await browserGame(page, keys, saveKey, 'save1.scn', 'start', profiler, 'cold');
      const second = await browserGame(page, keys, saveKey, 'save2.scn', 'again', profiler, 'warm');
      // The page loaded again: the browser has the module (and what it
      // compiled of it) in its cache, as for a visitor coming back.
      await page.reload();
      await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
      const third = await browserGame(page, keys, saveKey, 'save3.scn', 'start');
      await context.close();
      for (const g of [first, second, third])
        if (Buffer.compare(g.save, expected) !== 0) throw new Error('a browser save differs from the native save');
      cold.push(first.seconds);
      warm.push(second.seconds);
      reloaded.push(third.seconds);
    }
    native.push(replayRun(replay, dir, played));
    // Each browser run against the native runs either side of it.
    const pairs = (web) => web.map((w, i) => w / ((native[i] + native[i + 1]) / 2));
    const best = Math.min(...native);
    const line = (name, web) =>
      console.log(`  ${name} ${Math.min(...web).toFixed(3)}-${Math.max(...web).toFixed(3)} s, median ${median(web).toFixed(3)} s, ` +
                  `${Math.round(turns / median(web))} empire-turns/s; ${median(pairs(web)).toFixed(2)} x native ` +
                  `(median of pairs), ${(Math.min(...web) / best).toFixed(2)} x (best against best)`);
    console.log(`web_speed: clock ${clock}, ${rounds} rounds, ${turns} empire-turns played, then "s"; ` +
                `${runs} runs interleaved; every browser save = the native save`);
    console.log(`  native vardan-replay ${best.toFixed(3)}-${Math.max(...native).toFixed(3)} s, median ${median(native).toFixed(3)} s ` +
                `(start-up and exit alone ${startUp.toFixed(3)} s), ${Math.round(turns / median(native))} empire-turns/s`);
    line('browser cold:      ', cold);
    line('browser warm:      ', warm);
    line('browser reloaded:  ', reloaded);
    // Plasma: frames shown in two seconds.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${base}/plasma.html`);
    await page.waitForFunction(() => document.getElementById('screen').width === 320, null, { timeout: 30000 });
    const plasma = await page.evaluate(async () => {
      const canvas = document.getElementById('screen');
      const ctx = canvas.getContext('2d');
      let frames = 0;
      const put = ctx.putImageData.bind(ctx);
      ctx.putImageData = (...a) => { frames++; put(...a); };
      const stats = window.Module.vardanHost.stats;
      const f0 = stats.frames, b0 = stats.busy;
      await new Promise((r) => setTimeout(r, 2000));
      return { fps: frames / 2, busyMs: (stats.busy - b0) / Math.max(1, stats.frames - f0) };
    });
    const fps = plasma.fps;
    const refresh = await page.evaluate(() => new Promise((resolve) => {
      let n = 0; const t0 = performance.now();
      const step = () => { if (++n === 60) resolve(60000 / (performance.now() - t0)); else requestAnimationFrame(step); };
      requestAnimationFrame(step);
    }));
    await context.close();

    // A plasma frame alone (tables and cells), as bench/demos_bench.cpp's
    // plasmaFrame: the module built beside the site for this.
    const benchServer = await serve(path.join(site, '..', 'site-bench'));
    const framePage = await browser.newPage();
    await framePage.goto(`http://127.0.0.1:${benchServer.address().port}/index.html`);
    await framePage.waitForFunction(() => document.getElementById('out').textContent.includes('done'), null, { timeout: 120000 });
    const frames = (await framePage.textContent('#out')).trim().split('\n').filter((l) => l.startsWith('plasmaFrame'));
    await framePage.close();
    benchServer.close();

    console.log(`  plasma page: ${fps.toFixed(1)} frames/s at a display rate of ${refresh.toFixed(1)} Hz; ` +
                `${(plasma.busyMs * 1000).toFixed(0)} us between refreshes (the frame, its conversion, the canvas, the browser's own work)`);
    for (const line of frames) console.log('  browser ' + line);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
