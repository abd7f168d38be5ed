// The page around a program: the picture (picture.js), the keys on the
// screen (pad.js), full screen (button, Alt+Enter), PNG screenshots (button,
// F12), the mute button, the loading indicator, "Play again" when the
// program has ended, and the message for a browser without WebAssembly.
// Then it loads the program.
//
//   VardanPage.start({program: 'vardan', title: 'Vardanex', folder: true, clicks: true,
//                     frame: {width: 640, height: 480}});
//   VardanPage.start({program: 'fluxa', module: 'demos', title: 'fluxa'});
//
// `folder`: the program works in the game folder (files.js), kept in the
// browser's IndexedDB. `clicks`: a click on the picture is the program's.
// `tapKey`: the key a tap on the picture presses (the demos). `frame`: the
// size of the program's first screen, when it is known: the picture is made
// ready for it while the program loads.
(function (global) {
  'use strict';

  const $ = (id) => document.getElementById(id);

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
    const again = $('again');
    const say = (text) => { status.textContent = text; status.hidden = !text; };

    if (!wasmFeatures()) {
      say('This browser cannot run the WebAssembly ' + options.title + ' is built as (with 128-bit SIMD, ' +
          'bulk memory and non-trapping float-to-int conversions). Any current version of Firefox, ' +
          'Chrome, Edge or Safari can.');
      return;
    }

    // `module`: the programs that share one module (the demos) are told
    // which one to be by their first argument.
    const file = (options.module || options.program) + '.js';

    const play = $('play') || stage;  // the picture and the keys on the screen
    const picture = VardanPicture.attach({ frame: canvas, view: $('view'), stage, expect: options.frame });

    function toggleFullScreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (play.requestFullscreen) play.requestFullscreen().catch(() => {});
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

    // The keys on the screen: shown at once on a touch screen, on the bar's
    // button anywhere.
    let host = null;
    let pad = null;
    const coarse = !!(global.matchMedia && global.matchMedia('(pointer: coarse)').matches);
    if ($('pad-left')) {
      pad = VardanPad.create({
        left: $('pad-left'), right: $('pad-right'),
        onKey: (event, pressed) => {
          if (!host) return;
          if (pressed) host.keyDown(event);
          else host.keyUp(event);
        },
      });
      const showPad = (on) => {
        document.body.classList.toggle('pad', on);
        const b = $('pad-toggle');
        if (b) b.setAttribute('aria-pressed', String(on));
      };
      showPad(coarse || VardanHost.params.get('pad') === '1');
      const b = $('pad-toggle');
      if (b) b.addEventListener('click', () => { showPad(!document.body.classList.contains('pad')); b.blur(); });
    }

    const typing = (event) => {
      const t = event.target;
      if (t && t.dataset && t.dataset.gameKeys) return false;  // the pad's text field: the game's
      return t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT');
    };
    global.addEventListener('keydown', (event) => {
      if (typing(event) || !host) return;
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
      if (typing(event) || event.code === 'F12' || !host) return;
      host.keyUp(event);
    });
    // A tap on a demo's picture is its key, held as long as the finger is.
    const tapKey = options.tapKey ? VardanPad.keyEvent(options.tapKey, options.tapKey) : null;
    canvas.addEventListener('pointerdown', (event) => {
      if (!host) return;
      host.speaker.unlock();
      if (options.clicks && event.button === 0) host.click(event);
      if (tapKey && event.button === 0) {
        event.preventDefault();
        tappedAt = performance.now();
        host.keyDown(tapKey);
      }
    });
    // A quick tap is still held for a few frames: zumfa looks at the held
    // keys once a frame.
    let tappedAt = 0;
    const tapUp = () => {
      if (!tapKey || !host) return;
      const h = host;
      setTimeout(() => h.keyUp(tapKey), Math.max(0, tappedAt + 120 - performance.now()));
    };
    canvas.addEventListener('pointerup', tapUp);
    canvas.addEventListener('pointercancel', tapUp);

    const button = (id, action) => {
      const b = $(id);
      if (!b) return;
      b.addEventListener('click', () => { if (host) host.speaker.unlock(); action(b); b.blur(); });
    };
    button('fullscreen', toggleFullScreen);
    button('shot', screenshot);
    let muted = false;
    button('mute', (b) => {
      muted = !muted;
      host.speaker.muted = muted;
      b.textContent = muted ? 'Sound off' : 'Sound on';
      b.setAttribute('aria-pressed', String(muted));
    });

    // One run of the program. When it ends, the page offers the next one: a
    // new module in the same game folder.
    function run() {
      again.hidden = true;
      delete document.documentElement.dataset.ended;
      let loaded = false;
      const ended = (text) => {
        if (pad) pad.textInput(false);
        say(text);
        again.hidden = false;
      };
      host = VardanHost.create({
        canvas,
        onMode: () => picture.fit(),
        onFrame() {
          picture.changed();
          if (!loaded) { loaded = true; say(''); }
        },
        // The device keyboard, where there are keys on the screen or a
        // finger: a desktop's keyboard needs no field to type into.
        onTextInput: (on) => {
          if (pad && (!on || coarse || document.body.classList.contains('pad'))) pad.textInput(on);
        },
        onEnded(code) {
          ended(code === 0 ? 'The program has ended.' : 'The program ended with an error.');
          if (options.onEnded) options.onEnded(code);
        },
      });
      host.speaker.muted = muted;

      say('Loading ' + options.title + ' ...');
      const test = global.vardanTest;
      const module = {
        vardanHost: host,
        preRun: [],
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onAbort: (what) => ended('The program stopped: ' + what + '.'),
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
      if (options.module) module.arguments = [options.program];
      script.src = file;
      script.onerror = () => say('Could not load ' + file + '.');
      document.body.appendChild(script);
    }
    again.addEventListener('click', async () => {
      again.hidden = true;
      if (options.folder) await VardanFiles.flush();
      for (const s of document.querySelectorAll('script[src="' + file + '"]')) s.remove();
      // The program's script keeps its state in the page's globals; a fresh
      // copy sets them all anew but one ("var calledRun;" keeps the old
      // run's true, and the new module would never start).
      global.calledRun = undefined;
      run();
    });
    run();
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

  global.VardanPage = { start, download, wasmFeatures };
})(window);
