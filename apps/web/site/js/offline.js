// The site for use without a connection: every page registers the service
// worker (sw.js), which keeps the whole site after the first visit. When a
// new version of the site has been fetched whole, a page where nothing was
// typed or tapped yet takes it at once (it reloads); a page in play keeps
// its version, and the new one comes at the next visit.
(function (global) {
  'use strict';
  const workers = global.navigator.serviceWorker;
  if (!workers || !global.isSecureContext) return;
  let touched = false;
  const touch = () => { touched = true; };
  for (const type of ['keydown', 'pointerdown']) global.addEventListener(type, touch, { capture: true, once: true });
  const controlled = !!workers.controller;

  function offer(worker) {
    if (worker && controlled && !touched) worker.postMessage('take-over');
  }
  let reloading = false;
  workers.addEventListener('controllerchange', () => {
    if (!controlled || reloading) return;
    reloading = true;
    global.location.reload();
  });
  global.addEventListener('load', () => {
    workers.register('sw.js').then((registration) => {
      offer(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (!worker) return;
        worker.addEventListener('statechange', () => { if (worker.state === 'installed') offer(worker); });
      });
    }).catch((e) => console.warn('offline copy not kept:', e.message));
  });
})(window);
