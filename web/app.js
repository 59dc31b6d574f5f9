'use strict';
// Starts Colour Meadow in the page: the threaded program where the page is
// cross-origin isolated (shared memory), else the single-threaded one; the
// packed content and the fonts before the game's first frame; the fingers
// and the mouse; the service worker that keeps the game for offline visits.
(function () {
  const threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  const program = threaded ? 'colour-meadow-threads.js' : 'colour-meadow.js';
  const canvas = document.getElementById('game');
  let ready = false;

  const fonts = document.fonts
    ? Promise.all(['16px "DejaVu Sans"', 'bold 16px "DejaVu Sans"'].map((f) => document.fonts.load(f))).catch(() => {})
    : Promise.resolve();

  window.Module = {
    // Workers ready with the page, besides the main thread: up to four
    // threads in all, which the fills and saves use well; each worker more
    // costs start-up time.
    workerThreads: threaded ? Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 4)) - 1 : 0,
    threaded: threaded,
    print: (line) => console.log(line),
    // The game's debug log.
    printErr: (line) => console.info(line),
    preRun: [() => {
      // Texts are drawn once and kept: the fonts come first.
      addRunDependency('fonts');
      fonts.then(() => removeRunDependency('fonts'));
    }],
    onRuntimeInitialized: () => { ready = true; },
  };

  // Fingers, pens and the mouse, as CSS pixels on the canvas.
  const phases = {pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3};
  const forward = (event) => {
    if (!ready)
      return;
    if (event.pointerType === 'mouse' && event.button > 0)
      return;
    const box = canvas.getBoundingClientRect();
    Module._cm_pointer(phases[event.type], event.pointerId, event.clientX - box.left, event.clientY - box.top, box.width, box.height);
    if (event.type === 'pointerdown' && event.target === canvas)
      event.preventDefault();
  };
  for (const type of Object.keys(phases))
    window.addEventListener(type, forward, {passive: false});
  for (const type of ['contextmenu', 'gesturestart', 'dblclick'])
    window.addEventListener(type, (event) => event.preventDefault());
  const visibility = () => ready && Module._cm_visibility(document.visibilityState === 'visible' ? 1 : 0);
  document.addEventListener('visibilitychange', visibility);
  window.addEventListener('pagehide', () => ready && Module._cm_visibility(0));
  window.addEventListener('pageshow', visibility);

  const load = (src) => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + src));
    document.body.appendChild(script);
  });
  load('content.js').then(() => load(program)).catch((error) => console.error('Colour Meadow: ' + error.message));

  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn('Colour Meadow: no offline copy: ' + error));
})();
