// The browser build's speed against the native build's (bench/web_speed.sh):
//   - the all-computer game on the nine-empire scenario (clock 43200), a
//     spectator "N" (a whole round) per key for ROUNDS rounds, then "s": the
//     game stops before its victory (round 224), so no tune is timed; in the
//     browser a tune waits on the page's clock, natively the headless clock
//     only moves. Each browser timing runs from the program's start to the
//     moment it takes the "s" key, that is to the end of the last empire-turn.
//     Native (vardan-replay on the keys up to the "s") and browser runs are
//     interleaved in one run: native, browser cold (the first game after the
//     page loads), browser warm (the same game again in the same page, the
//     program started once more), browser reloaded (the first game after the
//     page is loaded again: the module is in the browser's cache), native,
//     ...; the saves the "s" writes are compared with the native one, byte
//     for byte; COMPARE= other builds of the site in the same run, their
//     games interleaved with this build's; CPU=1 the page's main-thread CPU
//     time of each game beside its time on the clock;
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

// Ends a trace begun with Tracing.start and gives back all its events.
async function endTracing(cdp) {
  const events = [];
  const collect = (e) => events.push(...e.value);
  cdp.on('Tracing.dataCollected', collect);
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  await done;
  cdp.off('Tracing.dataCollected', collect);
  return events;
}

// TRACE=N: Chromium's trace (DevTools protocol) of the first cold and warm
// games: the renderer's main thread and the engine's compile threads, the N
// events with the most time of their own on each, by name.
async function startTrace(context, page) {
  const cdp = await context.newCDPSession(page);
  const categories = ['v8', 'v8.wasm', 'disabled-by-default-v8.wasm.detailed', 'disabled-by-default-v8.compile',
                      'disabled-by-default-v8.gc', 'devtools.timeline', 'blink', 'cc', 'toplevel'];
  return {
    async begin() {
      await cdp.send('Tracing.start', { traceConfig: { includedCategories: categories }, transferMode: 'ReportEvents' });
    },
    async end(name) {
      const events = await endTracing(cdp);
      const threads = new Map();
      for (const e of events)
        if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
      // Self time of complete events (ph X) and begin/end pairs, per thread.
      const byThread = new Map();
      const stacks = new Map();
      const spans = [];
      for (const e of events) {
        const key = `${e.pid}:${e.tid}`;
        if (e.ph === 'X') spans.push({ key, name: e.name, ts: e.ts, end: e.ts + (e.dur || 0) });
        else if (e.ph === 'B') { if (!stacks.has(key)) stacks.set(key, []); stacks.get(key).push(e); }
        else if (e.ph === 'E') {
          const b = (stacks.get(key) || []).pop();
          if (b) spans.push({ key, name: b.name, ts: b.ts, end: e.ts });
        }
      }
      spans.sort((a, b) => a.ts - b.ts || b.end - a.end);
      const open = new Map();
      for (const s of spans) {
        const st = open.get(s.key) || [];
        while (st.length && st[st.length - 1].end <= s.ts) st.pop();
        if (st.length) st[st.length - 1].self -= Math.min(s.end, st[st.length - 1].end) - s.ts;
        s.self = s.end - s.ts;
        st.push(s);
        open.set(s.key, st);
      }
      for (const s of spans) {
        const t = threads.get(s.key) || s.key;
        if (!byThread.has(t)) byThread.set(t, new Map());
        const m = byThread.get(t);
        m.set(s.name, (m.get(s.name) || 0) + s.self);
      }
      console.log(`  trace, ${name} game:`);
      if (process.env.TRACE_DUMP) fs.writeFileSync(`${process.env.TRACE_DUMP}-${name}.json`, JSON.stringify(events));
      for (const [t, m] of byThread) {
        const total = [...m.values()].reduce((a, b) => a + b, 0);
        if (total < 2000) continue;
        console.log(`    thread ${t}: ${(total / 1000).toFixed(1)} ms in events`);
        for (const [n, us] of [...m].sort((a, b) => b[1] - a[1]).slice(0, Number(process.env.TRACE)))
          console.log(`      ${(us / 1000).toFixed(1).padStart(7)} ms  ${n}`);
      }
    },
  };
}

const median = (a) => { const s = [...a].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

// One game in the page: its keys typed, the program started (`begin`), timed
// to the moment it takes the "s" key; then it saves, quits and ends. Returns
// the seconds and the save's bytes.
// CPU=1: the CPU time of the page's main thread from the program's start to
// the "s" (Chromium's trace of its tasks, thread time): on a busy machine a
// steadier measure of a build against another than the time on the clock,
// which also counts the moments the thread waited for a core.
async function mainThreadCpu(page, run) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['toplevel', 'blink.user_timing'] }, transferMode: 'ReportEvents' });
  await run();
  const events = await endTracing(cdp);
  await cdp.detach();
  const main = events.find((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain');
  const mark = (n) => { const e = events.find((x) => x.name === n && x.cat.includes('user_timing')); return e ? e.ts : NaN; };
  const from = mark('vardan-start'), to = mark('vardan-s');
  let cpu = 0;
  for (const e of events)
    if (main && e.tid === main.tid && e.ph === 'X' && e.cat === 'toplevel' && e.ts < to && e.ts + e.dur > from)
      cpu += (e.tdur || 0) * Math.min(1, (Math.min(to, e.ts + e.dur) - Math.max(from, e.ts)) / Math.max(1, e.dur));
  return cpu / 1e6;
}

async function browserGame(page, keys, saveKey, saveName, begin, profiler, name) {
  for (const k of keys) await page.keyboard.press(browserKey(k));
  if (begin === 'start' && process.env.COLD_DELAY) await page.waitForTimeout(Number(process.env.COLD_DELAY));
  if (profiler) await profiler.begin();
  let seconds = 0;
  const play = async () => { seconds = await page.evaluate(async ({ saveKey, begin, marks }) => {
    const t = window.vardanTest;
    t.autoUntil = saveKey - 1;
    t.ended = null;
    if (marks && !t.marked) {
      t.marked = true;
      let started = 0, atTime = 0;
      Object.defineProperty(t, 'started', { get: () => started, set: (v) => { started = v; performance.mark('vardan-start'); } });
      Object.defineProperty(t, 'atTime', { get: () => atTime, set: (v) => { atTime = v; if (t.at === t.autoUntil + 1) performance.mark('vardan-s'); } });
    }
    const started = performance.now();
    if (begin === 'start') t.start(); else window.Module.callMain([]);
    await new Promise((resolve) => {
      const watch = () => { if (t.at === saveKey && t.release) resolve(); else setTimeout(watch, 2); };
      watch();
    });
    // From the program's start (the folder is ready then) to the "s".
    return (t.atTime - Math.max(started, t.started || 0)) / 1000;
  }, { saveKey, begin, marks: !!process.env.CPU }); };
  const cpu = process.env.CPU ? await mainThreadCpu(page, play) : (await play(), NaN);
  if (profiler) await profiler.end(name);
  await page.evaluate(() => { const t = window.vardanTest; t.autoUntil = Infinity; t.release(); });
  await page.waitForFunction(() => window.vardanTest.ended !== null, null, { timeout: 60000 });
  const status = await page.evaluate(() => window.vardanTest.ended);
  if (status !== 0) throw new Error('the program ended with status ' + status);
  const save = Buffer.from(await page.evaluate((n) => Array.from(window.VardanFiles.read(n)), saveName));
  return { seconds, save, cpu };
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

    // COMPARE=SITE,...: other builds of the site, timed in the same run,
    // their games interleaved with this one's (the order turned round every
    // run), each against the same native runs.
    const others = (process.env.COMPARE || '').split(',').filter(Boolean).map((d) => path.resolve(d));
    const sites = [{ name: site, base }];
    for (const d of others) {
      const server = await serve(d);
      sites.push({ name: d, base: `http://127.0.0.1:${server.address().port}`, server });
    }
    for (const s of sites) { s.cold = []; s.warm = []; s.reloaded = []; s.cpu = { cold: [], warm: [], reloaded: [] }; }
    const native = [];
    for (let i = 0; i < runs; i++) {
      native.push(replayRun(replay, dir, played));
      const order = i % 2 ? [...sites].reverse() : sites;
      for (const s of order) {
        const context = await browser.newContext();
        const page = await context.newPage();
        page.on('pageerror', (e) => console.log('  page error:', e.message));
        await page.goto(`${s.base}/vardan.html?test=1&clock=${clock}`);
        await page.waitForFunction(() => window.vardanTest && typeof window.vardanTest.start === 'function');
        const profiler = i !== 0 ? null
          : process.env.PROFILE ? await startProfile(context, page)
          : process.env.TRACE ? await startTrace(context, page) : null;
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
        s.cold.push(first.seconds);
        s.warm.push(second.seconds);
        s.reloaded.push(third.seconds);
        s.cpu.cold.push(first.cpu);
        s.cpu.warm.push(second.cpu);
        s.cpu.reloaded.push(third.cpu);
      }
    }
    native.push(replayRun(replay, dir, played));
    for (const s of sites) if (s.server) s.server.close();
    // Each browser run against the native runs either side of it.
    const pairs = (web) => web.map((w, i) => w / ((native[i] + native[i + 1]) / 2));
    const best = Math.min(...native);
    const line = (name, web) =>
      console.log(`  ${name} ${Math.min(...web).toFixed(3)}-${Math.max(...web).toFixed(3)} s, median ${median(web).toFixed(3)} s, ` +
                  `${Math.round(turns / median(web))} empire-turns/s; ${median(pairs(web)).toFixed(2)} x native ` +
                  `(median of pairs), ${(Math.min(...web) / best).toFixed(2)} x (best against best)`);
    console.log(`web_speed: clock ${clock}, ${rounds} rounds, ${turns} empire-turns played, then "s"; ` +
                `${runs} runs interleaved; every browser save = the native save; load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    console.log(`  native vardan-replay ${best.toFixed(3)}-${Math.max(...native).toFixed(3)} s, median ${median(native).toFixed(3)} s ` +
                `(start-up and exit alone ${startUp.toFixed(3)} s), ${Math.round(turns / median(native))} empire-turns/s`);
    for (const s of sites) {
      if (sites.length > 1) console.log(`  ${s.name}:`);
      line('browser cold:      ', s.cold);
      line('browser warm:      ', s.warm);
      line('browser reloaded:  ', s.reloaded);
      if (process.env.CPU)
        console.log('  main thread CPU (median, range): ' + ['cold', 'warm', 'reloaded'].map((k) =>
          `${k} ${(median(s.cpu[k]) * 1000).toFixed(1)} ms (${(Math.min(...s.cpu[k]) * 1000).toFixed(1)}-${(Math.max(...s.cpu[k]) * 1000).toFixed(1)})`).join(', '));
    }
    if (others.length) return;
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
