// The picture of a program on the page. The canvas #screen holds the
// program's own frame, pixel for pixel (screenshots and the tests read it);
// it lies transparent over the picture, so that clicks, taps and the focus
// still land on it. The canvas #view shows it: the largest 4:3 picture the
// stage has room for, in whole device pixels (the device pixel ratio
// honoured), placed on whole device pixels.
//
// Even pixels: a whole multiple when one covers nine tenths of the room or
// more, drawn without smoothing. Otherwise the frame is first enlarged by
// the next whole multiple without smoothing and that drawn down to the final
// size with smoothing: every game pixel then covers the same share of the
// screen, within one device pixel, with soft edges instead of the doubled
// rows and columns of plain nearest-pixel scaling.
//
//   const picture = VardanPicture.attach({frame, view, stage, expect});
//   picture.fit();      // the room or the frame's size changed
//   picture.changed();  // the frame's pixels changed: drawn at the next refresh
//   VardanPicture.current  // the page's picture (the tests draw a pattern)
//
// `expect`: the frame's size the program will set first ({width, height}).
// Until the program sets a frame, the picture is laid out and its canvases
// are given their pixels for that size: a browser allocates a large canvas
// at its first drawing, which otherwise held up the program's first picture
// (10-25 ms for the game's page at 1280 x 720 without a GPU).
(function (global) {
  'use strict';

  // Where a frame of w x h is shown in a room of aw x ah device pixels: its
  // 4:3 size (320 x 200 stretched as a CRT did), and whether that is a whole
  // multiple of it.
  function pictureSize(aw, ah, w, h) {
    const bw = w, bh = Math.floor((w * 3 + 2) / 4);
    let fw, fh;
    if (aw * 3 <= ah * 4) { fw = aw; fh = Math.floor(aw * 3 / 4); }
    else { fh = ah; fw = Math.floor(ah * 4 / 3); }
    fw = Math.max(1, fw);
    fh = Math.max(1, fh);
    const k = Math.min(Math.floor(aw / bw), Math.floor(ah / bh));
    if (k >= 1 && k * bw >= 0.9 * fw) return { width: bw * k, height: bh * k, whole: k };
    return { width: fw, height: fh, whole: 0 };
  }

  function attach({ frame, view, stage, expect }) {
    const out = view.getContext('2d', { alpha: false });
    const work = document.createElement('canvas');  // the frame at a whole multiple
    const workContext = work.getContext('2d', { alpha: false });
    let size = null;
    let pending = false;

    // How a frame of w x h reaches the view: drawn directly (a whole
    // multiple on both axes, or a picture smaller than the frame), or first
    // enlarged by the next whole multiple into the work canvas.
    function scaling(w, h) {
      const kx = Math.max(1, Math.ceil(size.width / w)), ky = Math.max(1, Math.ceil(size.height / h));
      const exact = size.width === kx * w && size.height === ky * h;
      return { direct: exact || (kx === 1 && ky === 1), exact, width: kx * w, height: ky * h };
    }

    function sizeWork(s) {
      if (work.width !== s.width || work.height !== s.height) { work.width = s.width; work.height = s.height; }
    }

    function render() {
      pending = false;
      if (!size || !frame.width) return;
      const s = scaling(frame.width, frame.height);
      if (s.direct) {
        out.imageSmoothingEnabled = !s.exact;
        out.imageSmoothingQuality = 'medium';
        out.drawImage(frame, 0, 0, size.width, size.height);
        return;
      }
      sizeWork(s);
      workContext.imageSmoothingEnabled = false;
      workContext.drawImage(frame, 0, 0, work.width, work.height);
      out.imageSmoothingEnabled = true;
      out.imageSmoothingQuality = 'medium';
      out.drawImage(work, 0, 0, size.width, size.height);
    }

    function changed() {
      if (pending) return;
      pending = true;
      requestAnimationFrame(render);
    }

    // Before the program has a frame: its canvases sized and drawn once (in
    // black, as the program's screen starts) for the expected frame.
    function prepare(w, h) {
      out.fillStyle = '#000';
      out.fillRect(0, 0, view.width, view.height);
      const s = scaling(w, h);
      if (s.direct) return;
      sizeWork(s);
      workContext.fillStyle = '#000';
      workContext.fillRect(0, 0, work.width, work.height);
    }

    function fit() {
      const { width: w, height: h } = frame.width ? frame : (expect || { width: 0, height: 0 });
      if (!w || !h) return;
      const dpr = global.devicePixelRatio || 1;
      const room = stage.getBoundingClientRect();
      const aw = Math.floor(room.width * dpr), ah = Math.floor(room.height * dpr);
      if (aw < 1 || ah < 1) return;
      size = pictureSize(aw, ah, w, h);
      if (view.width !== size.width || view.height !== size.height) {
        view.width = size.width;
        view.height = size.height;
      }
      // Centred, its corner on a device pixel of the screen: placed from the
      // window's corner (fixed), as the stage itself may begin between two
      // device pixels, and by a translation, which Chrome keeps exact at a
      // fractional ratio where a plain offset is blurred by half a pixel.
      const left = Math.round(room.left * dpr + (aw - size.width) / 2) / dpr;
      const top = Math.round(room.top * dpr + (ah - size.height) / 2) / dpr;
      for (const c of [view, frame]) {
        c.style.transform = `translate(${left}px, ${top}px)`;
        c.style.width = size.width / dpr + 'px';
        c.style.height = size.height / dpr + 'px';
      }
      if (frame.width) render();
      else prepare(w, h);
    }

    if (global.ResizeObserver) new ResizeObserver(fit).observe(stage);
    // A zoom or a move to another screen changes the ratio, not the stage.
    global.addEventListener('resize', fit);
    const watchRatio = () => {
      if (!global.matchMedia) return;
      global.matchMedia(`(resolution: ${global.devicePixelRatio || 1}dppx)`)
        .addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
    };
    watchRatio();
    // The page's picture, for the tests' test pattern.
    global.VardanPicture.current = { fit, changed, render, size: () => size };
    return global.VardanPicture.current;
  }

  global.VardanPicture = { attach, pictureSize };
})(window);
