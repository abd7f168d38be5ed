// The page around a program: the canvas scaled with crisp pixels to the
// largest whole multiple that fits (4:3 kept), full screen (button, Alt+Enter),
// PNG screenshots (button, F12), the mute button, the loading indicator and
// the message for a browser without WebAssembly. Then it loads the program.
//
//   VardanPage.start({program: 'vardan', title: 'Vardanex', folder: true});
//   VardanPage.start({program: 'fluxa', module: 'demos', title: 'fluxa'});
//
// `folder`: the program works in the game folder (files.js), kept in the
// browser's IndexedDB.
(function (global) {
  'use strict';

  const $ = (id) => document.getElementById(id);

  // Where a mode of w x h is shown in an area of aw x ah device pixels: as a
  // 4:3 picture (320 x 200 stretched as a CRT did), at a whole multiple of
  // its 4:3 size when one fits, else as large as fits.
  function pictureSize(aw, ah, w, h) {
    const bw = w, bh = Math.floor((w * 3 + 2) / 4);
    const k = Math.min(Math.floor(aw / bw), Math.floor(ah / bh));
    if (k >= 1) return [bw * k, bh * k];
    if (aw * 3 <= ah * 4) return [aw, Math.max(1, Math.floor(aw * 3 / 4))];
    return [Math.max(1, Math.floor(ah * 4 / 3)), ah];
  }

  // Whether the engine has WebAssembly and the features the programs are
  // built with: a module of one function that copies memory (bulk memory),
  // converts a float without trapping and splats a 128-bit vector.
  function wasmFeatures() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.validate !== 'function') return false;
    const probe = new Uint8Array([
      0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // header
      0x01, 0x04, 0x01, 0x60, 0x00, 0x00,              // type: () -> ()
      0x03, 0x02, 0x01, 0x00,                          // one function
      0x05, 0x03, 0x01, 0x00, 0x01,                    // one page of memory
      0x0a, 0x1b, 0x01, 0x19, 0x00,                    // code: one body, no locals
      0x41, 0x00, 0x41, 0x00, 0x41, 0x00, 0xfc, 0x0a, 0x00, 0x00,  // memory.copy
      0x43, 0x00, 0x00, 0x00, 0x00, 0xfc, 0x00, 0x1a,  // i32.trunc_sat_f32_s
      0x41, 0x00, 0xfd, 0x11, 0x1a,                    // i32x4.splat
      0x0b]);
    try { return WebAssembly.validate(probe); } catch (e) { return false; }
  }

  function start(options) {
    const canvas = $('screen');
    const stage = $('stage');
    const status = $('status');
    const say = (text) => { status.textContent = text; status.hidden = !text; };

    if (!wasmFeatures()) {
      say('This browser cannot run the WebAssembly ' + options.title + ' is built as (with 128-bit SIMD, ' +
          'bulk memory and non-trapping float-to-int conversions). Any current version of Firefox, ' +
          'Chrome, Edge or Safari can.');
      return;
    }

    function fit() {
      if (!canvas.width) return;
      const dpr = global.devicePixelRatio || 1;
      const aw = Math.floor(stage.clientWidth * dpr), ah = Math.floor(stage.clientHeight * dpr);
      const [w, h] = pictureSize(aw, ah, canvas.width, canvas.height);
      canvas.style.width = w / dpr + 'px';
      canvas.style.height = h / dpr + 'px';
    }
    // The stage changes with the window, full screen and the file panel.
    if (global.ResizeObserver) new ResizeObserver(fit).observe(stage);
    else global.addEventListener('resize', fit);

    function toggleFullScreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    }

    let shots = 0;
    function screenshot() {
      if (!canvas.width) return;
      canvas.toBlob((blob) => {
        if (!blob) return;
        shots += 1;
        VardanPage.download(blob, options.program + '-' + String(shots).padStart(4, '0') + '.png');
      }, 'image/png');
    }

    let loaded = false;
    const host = VardanHost.create({
      canvas,
      onMode: fit,
      onFrame() {
        if (!loaded) { loaded = true; say(''); }
      },
      onEnded(code) {
        say(code === 0 ? 'The program has ended. Reload the page to start again.'
                       : 'The program ended with an error. Reload the page to start again.');
        if (options.onEnded) options.onEnded(code);
      },
    });

    const typing = (event) => {
      const t = event.target;
      return t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT');
    };
    global.addEventListener('keydown', (event) => {
      if (typing(event)) return;
      if (event.code === 'Enter' && event.altKey) {
        if (!event.repeat) toggleFullScreen();
        event.preventDefault();
        return;
      }
      if (event.code === 'F12') {
        if (!event.repeat) screenshot();
        event.preventDefault();
        return;
      }
      // Keys the programs use must not scroll or leave the page; the
      // browser's own shortcuts (Ctrl, Cmd, reload, full screen) stay its own.
      if (host.keyDown(event) && !event.ctrlKey && !event.metaKey && event.code !== 'F5' &&
          event.code !== 'F11')
        event.preventDefault();
    });
    global.addEventListener('keyup', (event) => {
      if (typing(event) || event.code === 'F12') return;
      host.keyUp(event);
    });
    canvas.addEventListener('pointerdown', (event) => {
      host.speaker.unlock();
      if (options.clicks && event.button === 0) host.click(event);
    });

    const button = (id, action) => {
      const b = $(id);
      if (!b) return;
      b.addEventListener('click', () => { host.speaker.unlock(); action(b); b.blur(); });
    };
    button('fullscreen', toggleFullScreen);
    button('shot', screenshot);
    button('mute', (b) => {
      host.speaker.muted = !host.speaker.muted;
      b.textContent = host.speaker.muted ? 'Sound off' : 'Sound on';
      b.setAttribute('aria-pressed', String(host.speaker.muted));
    });

    say('Loading ' + options.title + ' ...');
    const test = global.vardanTest;
    const module = {
      vardanHost: host,
      preRun: [],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => say('The program stopped: ' + what + '. Reload the page to start again.'),
    };
    if (test) {
      // A test types its keys before the program starts, as a key file is
      // there before vardan-replay starts.
      module.preRun.push(() => {
        module.addRunDependency('test-start');
        test.start = () => module.removeRunDependency('test-start');
      });
    }
    if (options.folder) VardanFiles.attach(module);
    global.Module = module;
    const script = document.createElement('script');
    // `module`: the programs that share one module (the demos) are told
    // which one to be by their first argument.
    const file = (options.module || options.program) + '.js';
    if (options.module) module.arguments = [options.program];
    script.src = file;
    script.onerror = () => say('Could not load ' + file + '.');
    document.body.appendChild(script);
  }

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  global.VardanPage = { start, download, pictureSize, wasmFeatures };
})(window);
