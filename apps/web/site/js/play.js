// The browser client of a network game: the host's screen on a canvas, its
// tones through Web Audio, this page's keys to the host. The host serves
// this page itself (http://HOST:PORT/play.html#code=...&seat=N&name=...);
// the page of the browser site joins the host named in its Host field (or
// by host=HOST:PORT). The picture is shown as on the game page (picture.js),
// with the keys on the screen (pad.js) on a touch screen. The messages are
// those of src/net/protocol.h.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const picture = VardanPicture.attach({ frame: canvas, view: $('view'), stage: $('stage') });
  for (let s = 1; s <= 9; s++) $('seat').add(new Option('empire ' + s, String(s)));
  const params = new URLSearchParams(location.hash.slice(1) || location.search.slice(1));
  if (params.get('code')) $('code').value = params.get('code');
  if (params.get('seat')) $('seat').value = params.get('seat');
  if (params.get('name')) $('name').value = params.get('name');
  // The site's page has a field for the host's address; the host's own page
  // talks to the host that served it.
  const hostField = $('host');
  if (hostField && params.get('host')) hostField.value = params.get('host');

  let socket = null, width = 640, height = 480;
  let pixels = new Uint8Array(width * height);
  const palette = new Uint8Array(768);
  let audio = null, toneEnd = 0;
  let epoch = 0, wait = 0;  // of the last status: every key carries them
  let queue = Promise.resolve();  // frames are inflated in order

  const say = (text) => { $('connection').textContent = text; };
  const bytesOf = (s) => new TextEncoder().encode(s);
  const textOf = (b) => new TextDecoder().decode(b);

  // Why the host would refuse a name, as it says it; '' when it takes it.
  function nameProblem(name) {
    if (name.length === 0) return 'a name is needed';
    if (/[^\x00-\x7f]/.test(name)) return 'plain letters only (A-Z, a-z, digits, punctuation): no accents';
    if (/[\x00-\x1f\x7f]/.test(name)) return 'no control characters';
    if (name.length > 16) return 'at most 16 characters';
    return '';
  }

  // The seat's secret from the host's welcome takes the seat back after a
  // lost connection or a reload, in this tab only. `server`: the host joined
  // (the host's own page talks to the host; the page of the site names it).
  let server = params.get('host') || location.host;
  const secretKey = (seat) => 'vardan-seat:' + server + ':' + seat;
  function storedSecret(seat) {
    try { return sessionStorage.getItem(secretKey(seat)) || ''; } catch (e) { return ''; }
  }
  function keepSecret(seat, secret) {
    try { sessionStorage.setItem(secretKey(seat), secret); } catch (e) { /* private mode: no reload */ }
  }

  function hello(name) {
    const seat = Number($('seat').value) | 0;
    const code = bytesOf($('code').value.trim()), nameBytes = bytesOf(name);
    const secret = bytesOf(seat ? storedSecret(seat) : '');
    const m = new Uint8Array(6 + code.length + nameBytes.length + secret.length);
    m.set([72, 3, seat, code.length], 0);  // 'H', version 3
    m.set(code, 4);
    m[4 + code.length] = nameBytes.length;
    m.set(nameBytes, 5 + code.length);
    m[5 + code.length + nameBytes.length] = secret.length;
    m.set(secret, 6 + code.length + nameBytes.length);
    return m;
  }

  function draw() {
    const image = context.createImageData(width, height);
    for (let i = 0; i < pixels.length; i++) {
      const c = pixels[i] * 3;
      image.data[4 * i] = palette[c];
      image.data[4 * i + 1] = palette[c + 1];
      image.data[4 * i + 2] = palette[c + 2];
      image.data[4 * i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
    picture.changed();
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  function tone(frequency, seconds) {
    if (!audio) return;
    const now = audio.currentTime, start = Math.max(now, toneEnd);
    toneEnd = start + seconds;
    if (!(frequency > 0)) return;
    const osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = frequency;
    gain.gain.value = 0.1;
    osc.connect(gain).connect(audio.destination);
    osc.start(start);
    osc.stop(toneEnd);
  }

  function receive(data) {
    const b = new Uint8Array(data), v = new DataView(data);
    switch (String.fromCharCode(b[0])) {
      case 'W': {
        const secret = textOf(b.subarray(3, 3 + b[2])), at = 3 + b[2], note = textOf(b.subarray(at + 1, at + 1 + b[at]));
        if (b[1] && secret) keepSecret(b[1], secret);
        say(b[1] ? 'connected, at the seat of empire ' + b[1] : 'connected, watching' + (note ? ' (' + note + ')' : ''));
        break;
      }
      case 'P': palette.set(b.subarray(1, 769)); queue = queue.then(draw); break;
      case 'F': {
        const w = v.getUint16(1, true), h = v.getUint16(3, true), n = v.getUint16(5, true);
        const rows = [];
        for (let i = 0; i < n; i++) rows.push(v.getUint16(7 + 2 * i, true));
        const packed = b.subarray(7 + 2 * n);
        queue = queue.then(async () => {
          if (w !== width || h !== height) {
            width = w; height = h; canvas.width = w; canvas.height = h;
            pixels = new Uint8Array(w * h);
            picture.fit();
          }
          const rowsData = n ? await inflate(packed) : new Uint8Array(0);
          rows.forEach((r, i) => pixels.set(rowsData.subarray(i * w, (i + 1) * w), r * w));
          draw();
          canvas.dataset.frames = String(Number(canvas.dataset.frames || 0) + 1);
        });
        break;
      }
      case 'T': tone(v.getFloat64(1, true), v.getFloat64(9, true)); break;
      case 'S':
        epoch = v.getUint32(2, true);
        wait = v.getUint32(6, true);
        $('status').textContent = textOf(b.subarray(11, 11 + b[10]));
        break;
      case 'B': say('closed by the host: ' + textOf(b.subarray(2, 2 + b[1]))); break;
    }
  }

  function join() {
    server = hostField ? hostField.value.trim() : location.host;
    if (!server) {
      say('type the host\'s address (HOST:PORT) first');
      hostField.focus();
      return;
    }
    const name = $('name').value || 'player', problem = nameProblem(name);
    if (problem) {
      say('the host would refuse that name: ' + problem);
      return;
    }
    if (socket) socket.close();
    say('connecting...');
    epoch = 0;
    wait = 0;
    socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + server + '/');
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => { socket.send(hello(name)); say('connected'); };
    socket.onmessage = (e) => receive(e.data);
    socket.onclose = () => {
      if (!$('connection').textContent.startsWith('closed')) say('connection lost - Join again to reconnect');
    };
    canvas.focus();
  }

  // A key or click with the epoch and wait of the status the player sees now.
  function send(bytes) {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    const m = new Uint8Array(bytes.length + 8);
    m.set(bytes, 0);
    new DataView(m.buffer).setUint32(bytes.length, epoch, true);
    new DataView(m.buffer).setUint32(bytes.length + 4, wait, true);
    socket.send(m);
  }

  // A key as its press: the host takes presses of keys of their own only.
  function key(e) {
    if (!audio) audio = new AudioContext();
    const k = VardanKeys.press(e);
    if (k && k.counts) send([75, 1, k.scan, k.character]);  // 'K'
    return k !== null;
  }
  canvas.addEventListener('keydown', (e) => {
    if (key(e)) e.preventDefault();
  });
  const pad = VardanPad.create({ left: $('pad-left'), right: $('pad-right'), onKey: (e, pressed) => { if (pressed) key(e); } });
  const showPad = (on) => {
    document.body.classList.toggle('pad', on);
    $('pad-toggle').setAttribute('aria-pressed', String(on));
  };
  showPad((window.matchMedia && matchMedia('(pointer: coarse)').matches) || params.get('pad') === '1');
  $('pad-toggle').addEventListener('click', () => showPad(!document.body.classList.contains('pad')));
  // Typed on a keyboard while the pad's text field has the focus.
  pad.input.addEventListener('keydown', (e) => { if (key(e)) e.preventDefault(); });
  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    canvas.focus();
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * width / r.width), y = Math.floor((e.clientY - r.top) * height / r.height);
    if (x >= 0 && y >= 0 && x < 640 && y < 480) send([67, x & 255, x >> 8, y & 255, y >> 8]);  // 'C'
  });
  $('join').addEventListener('click', join);
  if (params.get('code')) join();
})();
