// The browser build's speed against the native build's (bench/web_speed.sh):
//   - the all-computer game on the nine-empire scenario, a spectator "N" (a
//     whole round) per key, as bench/game_speed.sh: empire-turns per second,
//     counted exactly as there (the same game replayed with "n" keys, one
//     empire-turn each, until it ends where the "N" run ended);
//   - plasma frames per second on the plasma page (paced by the display, as
//     on the desktop).
import { execFileSync } from 'node:child_process';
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

function nativeSeconds(replay, dir, keys, runs = 3) {
  fs.writeFileSync(path.join(dir, 'bench.keys'), keys);
  let best = Infinity;
  for (let i = 0; i < runs; i++) {
    const t = process.hrtime.bigint();
    execFileSync(replay, ['--clock', clock, '--final-save', 'bench.scn', 'bench.keys'], { cwd: dir, stdio: 'pipe' });
    best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e9);
  }
  return best;
}

// Empire-turns of the "N" run: the K "n" keys that end in the same state.
function empireTurns(replay, dir, rounds) {
  const run = (k, keys = `${opening}repeat ${k} n\n`) => {
    fs.writeFileSync(path.join(dir, 'turns.keys'), keys);
    execFileSync(replay, ['--clock', clock, '--final-save', 'turns.scn', 'turns.keys'], { cwd: dir, stdio: 'pipe' });
    return fs.readFileSync(path.join(dir, 'turns.scn'));
  };
  const target = fs.readFileSync(path.join(dir, 'bench.scn'));
  const lines = (b) => b.toString('latin1').split('\n').map((l) => l.replace(/[ \r]/g, ''));
  const position = (b) => { const l = lines(b); return [+l[1], +l[2]]; };  // empire, round
  const empires = +lines(target)[0];
  const [, round] = position(target);
  const before = (a, b) => a[1] < b[1] || (a[1] === b[1] && a[0] < b[0]);
  let low = 0, high = empires * round;
  while (high - low > 1) {
    const mid = (low + high) >> 1;
    if (before(position(run(mid)), position(target))) low = mid; else high = mid;
  }
  if (Buffer.compare(run(high), target) !== 0) throw new Error('the n and N runs did not meet');
  return high;
}

export async function runBench({ browser, base, replay, data, site, serve }) {
  const rounds = Number(process.env.ROUNDS || 1000);
  const keysText = `${opening}repeat ${rounds} N\n`;
  const keys = parseKeys(keysText);
  const dir = scratch(data);
  try {
    const native = nativeSeconds(replay, dir, keysText);
    const turns = empireTurns(replay, dir, rounds);

    let web = Infinity;
    for (let i = 0; i < Number(process.env.RUNS || 3); i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${base}/vardan.html?test=1&clock=${clock}`);
      await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
      for (const k of keys) await page.keyboard.press(browserKey(k));
      await page.keyboard.press('x');  // asked for once every round has been played
      const seconds = await page.evaluate(async (n) => {
        const t = window.vardanTest;
        t.autoUntil = n;
        let started = 0;
        await new Promise((resolve) => {
          const watch = () => { if (t.at > n) resolve(); else setTimeout(watch, 5); };
          t.start();
          started = performance.now();
          watch();
        });
        return (t.atTime - started) / 1000;
      }, keys.length);
      web = Math.min(web, seconds);
      await context.close();
    }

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

    console.log(`web_speed: ${rounds} rounds, ${turns} empire-turns`);
    console.log(`  native vardan-replay: ${native.toFixed(3)} s, ${Math.round(turns / native)} empire-turns/s`);
    console.log(`  browser (Chromium):   ${web.toFixed(3)} s, ${Math.round(turns / web)} empire-turns/s; ` +
                `${(web / native).toFixed(2)} x the native time`);
    console.log(`  plasma page: ${fps.toFixed(1)} frames/s at a display rate of ${refresh.toFixed(1)} Hz; ` +
                `${(plasma.busyMs * 1000).toFixed(0)} us between refreshes (the frame, its conversion, the canvas, the browser's own work)`);
    for (const line of frames) console.log('  browser ' + line);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
