// The page's half of the browser backend (src/platform/web): the canvas, the
// queue of key events, the waits, the tones and the URL's settings, as the
// object the program calls, Module.vardanHost.
//
//   const host = VardanHost.create({canvas, onMode, onFrame, onTextInput, onEnded});
//
// URL settings: ?clock=S and ?date=MM-DD-YYYY fix the clock and the date as
// vardan-replay --clock/--date do; ?test=1 lets a test look at the screen
// before each key is taken (window.vardanTest).
(function (global) {
  'use strict';

  const params = new URLSearchParams(global.location.search);

  function clockSetting() {
    if (!params.has('clock')) return -1;
    const v = Number(params.get('clock'));
    return Number.isFinite(v) && v >= 0 && v < 86400 ? v : -1;
  }

  function dateSetting() {
    const m = /^(\d\d)-(\d\d)-(\d\d\d\d)$/.exec(params.get('date') || '');
    if (!m) return -1;
    const month = +m[1], day = +m[2], year = +m[3];
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1) return -1;
    return year * 10000 + month * 100 + day;
  }

  // A zero-delay hand-over to the browser: setTimeout(0) is held back to 4 ms
  // once timers nest, a message is not.
  const channel = new MessageChannel();
  const soon = [];
  channel.port1.onmessage = () => { const f = soon.shift(); if (f) f(); };
  function yieldNow() { return new Promise((resolve) => { soon.push(resolve); channel.port2.postMessage(0); }); }

  // Tones: the samples the program made, played back to back through Web
  // Audio. Browsers let a page sound only after a key or a click; until then
  // (and while muted) tones keep their timing in silence.
  class Speaker {
    constructor() { this.context = null; this.cursor = 0; this.muted = false; }
    unlock() {
      if (!this.context) {
        const Context = global.AudioContext || global.webkitAudioContext;
        if (!Context) return;
        try { this.context = new Context(); } catch (e) { return; }
      }
      if (this.context.state === 'suspended') this.context.resume();
    }
    play(heap16, ptr, count, rate) {
      const ctx = this.context;
      if (!ctx || ctx.state !== 'running' || this.muted) return;
      const buffer = ctx.createBuffer(1, count, rate);
      const data = buffer.getChannelData(0);
      const samples = heap16.subarray(ptr >> 1, (ptr >> 1) + count);
      for (let i = 0; i < count; i++) data[i] = samples[i] / 32768;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      const start = Math.max(ctx.currentTime + 0.01, this.cursor);
      source.start(start);
      this.cursor = start + count / rate;
    }
  }

  function create(options) {
    const canvas = options.canvas;
    const context2d = canvas.getContext('2d', { alpha: false });
    const keys = [];
    let keyWaiter = null;
    const speaker = new Speaker();
    const testMode = params.get('test') === '1';
    const test = { at: 0, atTime: 0, started: 0, autoUntil: 0, release: null, ended: null };

    function wake() {
      if (keyWaiter) { const w = keyWaiter; keyWaiter = null; w(); }
    }
    function queue(pressed, scan, character, counts) {
      keys.push((counts ? 1 << 24 : 0) | (pressed ? 1 << 16 : 0) | (scan << 8) | character);
      wake();
    }

    const host = {
      speaker,
      keyDown(event) {
        speaker.unlock();
        const k = VardanKeys.press(event);
        if (k) queue(true, k.scan, k.character, k.counts);
        return k !== null;
      },
      // A left click on the picture, as the frame's pixel (the map answers
      // to clicks on the desktop too).
      click(event) {
        const r = canvas.getBoundingClientRect();
        if (!canvas.width || !(r.width > 0) || !(r.height > 0)) return;
        const x = Math.floor((event.clientX - r.left) * canvas.width / r.width);
        const y = Math.floor((event.clientY - r.top) * canvas.height / r.height);
        if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || x > 1023 || y > 1023) return;
        keys.push((1 << 30) | (1 << 24) | (x << 10) | y);
        wake();
      },
      keyUp(event) {
        const k = VardanKeys.release(event);
        if (k) queue(false, k.scan, 0, false);
        return k !== null;
      },
      setMode(w, h) {
        canvas.width = w;
        canvas.height = h;
        if (options.onMode) options.onMode(w, h);
      },
      draw(ptr, w, first, rows) {
        const bytes = new Uint8ClampedArray(global.Module.HEAPU8.buffer, ptr, w * rows * 4);
        context2d.putImageData(new ImageData(bytes, w, rows), 0, first);
        if (options.onFrame) options.onFrame();
      },
      takeKey() { return keys.length ? keys.shift() : -1; },
      waitKey(ms) {
        if (keys.length) return Promise.resolve();
        return new Promise((resolve) => {
          let timer = 0;
          keyWaiter = () => { clearTimeout(timer); resolve(); };
          if (ms >= 0) timer = setTimeout(() => { keyWaiter = null; resolve(); }, ms);
        });
      },
      pause(ms) {
        return ms <= 0 ? yieldNow() : new Promise((resolve) => setTimeout(resolve, ms));
      },
      // The next display refresh (a hidden page gets none: then a timer).
      // `stats`: the time the program worked between refreshes (its frame,
      // converted and drawn), for bench/web_speed.sh.
      stats: { frames: 0, busy: 0, resumed: 0 },
      nextFrame() {
        const stats = host.stats;
        if (stats.resumed) { stats.busy += performance.now() - stats.resumed; stats.frames++; }
        return new Promise((resolve) => {
          let done = false;
          const finish = () => { if (!done) { done = true; stats.resumed = performance.now(); resolve(); } };
          requestAnimationFrame(finish);
          setTimeout(finish, 100);
        });
      },
      tone(ptr, count, rate) { speaker.play(global.Module.HEAP16, ptr, count, rate); },
      sampleRate() { return 44100; },
      clockSetting,
      dateSetting,
      // The program waits for a typed line (true) or no more (false).
      textInput(on) { if (options.onTextInput) options.onTextInput(on); },
      // Asked once as the program starts (a benchmark times from there).
      testMode() { test.started = performance.now(); return testMode; },
      // Key n is being taken: whether the test looks at the screen first
      // (a benchmark's keys up to autoUntil go on at once, the screen shown
      // only as the program shows it, once a refresh).
      keyTaken(n) {
        if (!testMode) return false;
        test.at = n;
        test.atTime = performance.now();
        return n > test.autoUntil;
      },
      beforeKey() {
        if (!testMode) return Promise.resolve();
        return new Promise((resolve) => { test.release = () => { test.release = null; resolve(); }; });
      },
      ended(status) {
        test.ended = status;
        document.documentElement.dataset.ended = String(status);
        if (options.onEnded) options.onEnded(status);
      },
    };
    if (testMode) global.vardanTest = test;
    return host;
  }

  global.VardanHost = { create, params, yieldNow };
})(window);
