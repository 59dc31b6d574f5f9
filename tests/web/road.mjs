// The web build's road of a picture, played in Debian's Chromium with real
// touch events, as a child's fingers would on a phone:
//   home -> gallery -> a picture -> a bucket fill -> back (the thumbnail shows
//   the colouring) -> reload (the colouring is still there) -> glow stroke ->
//   fireworks launch,
// then the second visit with the server stopped (the service worker serves
// the game), and the same fill on a page that is not cross-origin isolated
// (one thread), which must colour exactly as the threaded page did.
// Each stop is checked from a screenshot; the controls are found by the
// operations they call, from the game's scene dump, as the desktop's scripts
// find them.
//
// Given the desktop program (--desktop), the gallery is also compared with the
// desktop's own screenshot of it: the same pictures, the same layout.
//
//   node tests/web/road.mjs --top REPO --out DIR [--port 8087] [--desktop build/colour-meadow]
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {decodePng} from './png.mjs';
import puppeteer from 'puppeteer-core';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, word, i, all) =>
  word.startsWith('--') ? [...pairs, [word.slice(2), all[i + 1]]] : pairs, []));
const top = path.resolve(args.top || '.');
const out = path.resolve(args.out || fs.mkdtempSync('/tmp/colour-meadow-web-'));
const port = Number(args.port || 8087);
const plainPort = port + 1;
const query = '?seed=7&offline';
fs.mkdirSync(out, {recursive: true});

let failures = 0;
let passes = 0;
const report = {};
function check(ok, what) {
  if (ok) {
    ++passes;
    console.log(`ok   ${what}`);
  } else {
    ++failures;
    console.log(`FAIL ${what}`);
  }
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the server --------------------------------------------------------------

function startServer(command, commandArgs, at) {
  const child = spawn(command, commandArgs, {cwd: top, stdio: ['ignore', 'pipe', 'pipe']});
  const log = fs.createWriteStream(path.join(out, `server-${at}.log`));
  child.stdout.pipe(log);
  child.stderr.pipe(log);
  return child;
}
async function waitForServer(at, child) {
  for (let i = 0; i < 1200; ++i) {
    if (hasExited(child))
      throw new Error(`the server on port ${at} stopped (see ${out}/server-${at}.log)`);
    try {
      const response = await fetch(`http://127.0.0.1:${at}/index.html`);
      if (response.ok)
        return;
    } catch (e) {
      // not up yet
    }
    await sleep(250);
  }
  throw new Error(`no server on port ${at}`);
}
const hasExited = (child) => child.exitCode !== null || child.signalCode !== null;
function stopServer(child) {
  return new Promise((resolve) => {
    if (hasExited(child))
      return resolve();
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

// ---- the browser -------------------------------------------------------------

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate))
        return candidate;
    }
  }
  throw new Error('chromium is not on PATH (apt-get install chromium)');
}

async function launch() {
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${fs.mkdtempSync(path.join(out, 'profile-'))}`,
    '--autoplay-policy=no-user-gesture-required', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    // Only the test's own server is reached: every other name (the links the
    // game opens) fails to resolve, so the test sends nothing off the machine.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
  if (process.getuid?.() === 0)
    flags.push('--no-sandbox');
  return puppeteer.launch({executablePath: findChromium(), headless: true, args: flags, protocolTimeout: 600000});
}

let currentPage = null;
async function openPage(browser, name) {
  const page = await browser.newPage();
  currentPage = page;
  await page.setViewport({width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true, isMobile: true});
  const log = fs.createWriteStream(path.join(out, `console-${name}.log`), {flags: 'a'});
  page.on('console', (m) => log.write(`${m.type()}: ${m.text()}\n`));
  page.on('pageerror', (e) => {
    log.write(`pageerror: ${e.message}\n`);
    check(false, `${name}: no error in the page (${e.message})`);
  });
  return page;
}

// Waits for the game's first frame; returns its time since the navigation began.
async function firstFrame(page) {
  await page.waitForFunction(() => window.Module && Module.cmFirstFrameAt, {timeout: 60000, polling: 50});
  return page.evaluate(() => Module.cmFirstFrameAt);
}

// ---- the game's scene --------------------------------------------------------

async function scene(page) {
  return page.evaluate(() => {
    if (!Module._cm_dump_scene())
      return [];
    return JSON.parse(FS.readFile('/tmp/scene.json', {encoding: 'utf8'}));
  });
}
function inFrame(o) {
  const r = o.rect;
  return o.active && r && r[2] > 8 && r[3] > 8 && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= 541 && r[1] + r[3] <= 961;
}
// The first active control on screen calling `operation`, or named `name`.
function find(objects, target) {
  return objects.find((o) => inFrame(o) && ((o.bound || []).includes(target) || o.name === target));
}
// Waits until `target` is on screen and has stopped moving (transitions).
async function waitFor(page, target, seconds = 15) {
  let last = null;
  for (let i = 0; i < seconds * 10; ++i) {
    const found = find(await scene(page), target);
    if (found && last && JSON.stringify(found.rect) === JSON.stringify(last.rect))
      return found;
    last = found;
    await sleep(100);
  }
  throw new Error(`${target} did not come on screen`);
}
const centre = (o) => [o.rect[0] + o.rect[2] / 2, o.rect[1] + o.rect[3] / 2];

// Frame pixels to the page's CSS pixels (the canvas is fitted to the window).
async function toPage(page, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return {x: r.left, y: r.top, w: r.width, h: r.height, fw: Module.cmCanvas.width, fh: Module.cmCanvas.height};
  });
  return [box.x + x * box.w / box.fw, box.y + y * box.h / box.fh];
}
async function tap(page, x, y) {
  const [px, py] = await toPage(page, x, y);
  await page.touchscreen.touchStart(px, py);
  await sleep(80);
  await page.touchscreen.touchEnd();
}
async function tapObject(page, target) {
  const o = await waitFor(page, target);
  // Screens take presses once their fade has ended, a little after they stop moving.
  await sleep(800);
  await tap(page, ...centre(o));
  return o;
}
// A finger drawn from (x1, y1) to (x2, y2) in `steps` moves.
async function stroke(page, x1, y1, x2, y2, steps = 12) {
  let [px, py] = await toPage(page, x1, y1);
  await page.touchscreen.touchStart(px, py);
  for (let i = 1; i <= steps; ++i) {
    await sleep(30);
    [px, py] = await toPage(page, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    await page.touchscreen.touchMove(px, py);
  }
  await sleep(60);
  await page.touchscreen.touchEnd();
}

async function shot(page, name) {
  const file = path.join(out, `${name}.png`);
  await page.screenshot({path: file});
  return decodePng(fs.readFileSync(file));
}
const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
// How many different colours a region shows, coarsely: a blank or black
// screen shows one or two.
function colours(image, [x, y, w, h]) {
  const seen = new Set();
  for (let j = y; j < y + h; j += 4)
    for (let i = x; i < x + w; i += 4)
      seen.add(image.pixel(i, j).map((v) => v >> 5).join());
  return seen.size;
}
// Pixels of a region within `tolerance` of `colour`.
function countNear(image, [x, y, w, h], colour, tolerance) {
  let n = 0;
  for (let j = Math.ceil(y); j < y + h; ++j)
    for (let i = Math.ceil(x); i < x + w; ++i)
      if (distance(image.pixel(i, j), colour) <= tolerance)
        ++n;
  return n;
}

async function frameTimes(page) {
  return page.evaluate(() => {
    const times = [];
    for (let i = 0, n = Module._cm_frame_count(); i < n; ++i)
      times.push(Module._cm_frame_ms(i));
    return times;
  });
}
function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const mean = times.reduce((a, b) => a + b, 0) / Math.max(1, times.length);
  return {frames: times.length, mean_ms: +mean.toFixed(2), p95_ms: +(sorted[Math.floor(sorted.length * 0.95)] || 0).toFixed(2),
    max_ms: +(sorted[sorted.length - 1] || 0).toFixed(2)};
}

// ---- the stops ---------------------------------------------------------------

// Where the bucket pours: the picture's background, inside the drawing area
// and clear of the line art.
function fillPoint(drawingArea) {
  return [drawingArea[0] + 24, drawingArea[1] + 30];
}

async function home(page, name) {
  const draw = await waitFor(page, 'GameManager._DrawButton');
  const image = await shot(page, name);
  check(colours(image, draw.rect.map(Math.round)) > 6, `${name}: the draw button is drawn`);
  const [x, y] = centre(draw);
  const face = image.pixel(x - draw.rect[2] * 0.3, y + draw.rect[3] * 0.3);
  check(face[1] > face[0] + 40 && face[1] > face[2] + 40, `${name}: the draw button is green (${face})`);
  return image;
}

async function openPicture(page, name) {
  await tapObject(page, 'GameManager._DrawButton');
  const tile = await waitFor(page, 'Image 0');
  const gallery = await shot(page, `${name}-gallery`);
  check(colours(gallery, tile.rect.map(Math.round)) >= 2, `${name}: the gallery shows tile 0`);
  return tile;
}

async function colourPicture(page, name) {
  await tapObject(page, 'Image 0');
  const bucket = await waitFor(page, 'Painter.BucketButton');
  const back = await waitFor(page, 'Painter.Back');
  // The drawing area: right of the tool strip, below the top buttons.
  const area = [bucket.rect[0] + bucket.rect[2] + 12, back.rect[1] + back.rect[3] + 16, 300, 300];
  // The screen fades in before its tools take a press.
  await sleep(1500);
  const before = await shot(page, `${name}-colouring`);
  const [fx, fy] = fillPoint(area);
  check(distance(before.pixel(fx, fy), [255, 255, 255]) <= 8, `${name}: the picture starts white where the bucket will pour`);
  await tap(page, ...centre(bucket));
  await sleep(600);
  await shot(page, `${name}-bucket`);
  await tap(page, fx, fy);
  await sleep(1500);
  const after = await shot(page, `${name}-filled`);
  const colour = after.pixel(fx, fy);
  check(distance(colour, [255, 255, 255]) > 40, `${name}: the bucket coloured the background (${colour})`);
  await pinchZooms(page, name, area, after);
  return {area, colour, after, point: [fx, fy]};
}

// Two fingers spread over the picture zoom in (the screen shows a part of it,
// bigger); brought together again they zoom back out to the whole picture.
async function pinchZooms(page, name, area, whole) {
  const client = await page.createCDPSession();
  const [cx, cy] = [area[0] + area[2] / 2, area[1] + area[3] / 2];
  const fingers = async (type, spread) => {
    const points = [];
    for (const [id, side] of [[1, -1], [2, 1]]) {
      const [px, py] = await toPage(page, cx + side * spread, cy);
      points.push({x: px, y: py, id});
    }
    await client.send('Input.dispatchTouchEvent', {type, touchPoints: type === 'touchEnd' ? [] : points});
  };
  const pinch = async (from, to) => {
    await fingers('touchStart', from);
    for (let i = 1; i <= 10; ++i) {
      await sleep(40);
      await fingers('touchMove', from + (to - from) * i / 10);
    }
    await sleep(60);
    await fingers('touchEnd', to);
    await sleep(400);
  };
  await pinch(30, 90);
  const zoomed = await shot(page, `${name}-pinched`);
  // Over the whole drawing area, where the picture sits.
  let differing = 0;
  for (let y = area[1]; y < area[1] + 640; y += 4)
    for (let x = area[0]; x < area[0] + area[2]; x += 4)
      if (distance(zoomed.pixel(x, y), whole.pixel(x, y)) > 40)
        ++differing;
  check(differing > 400, `${name}: two fingers spread zoom into the picture (${differing} samples changed)`);
  await pinch(90, 30);
  await pinch(90, 30);
  await client.detach();
}

// The desktop's gallery, headless, with the same seed, offline.
function desktopGallery() {
  const work = fs.mkdtempSync(path.join(out, 'desktop-'));
  const script = path.join(work, 'gallery.txt');
  fs.writeFileSync(script, `wait 2\ntap-object GameManager._DrawButton\nwait 4\nscreenshot ${work}/gallery.png\n`);
  return new Promise((resolve, reject) => {
    const game = spawn(args.desktop, ['--headless', '--seed', '7', '--offline', '--script', script, '--data-dir', `${work}/data`,
      '--pictures-dir', `${work}/pictures`], {stdio: 'ignore'});
    game.on('error', reject);
    game.on('exit', (code) => code === 0 ? resolve(decodePng(fs.readFileSync(`${work}/gallery.png`)))
      : reject(new Error(`the desktop game exited with ${code}`)));
  });
}

async function run() {
  const built = startServer('bash', [path.join(top, 'scripts/web'), '--serve', String(port)], port);
  await waitForServer(port, built);
  const site = path.join(top, 'build-web');
  const siteFiles = fs.readdirSync(site, {recursive: true}).filter((f) => fs.statSync(path.join(site, f)).isFile()).length;
  const browser = await launch();
  try {
    const url = `http://127.0.0.1:${port}/${query}`;
    let page = await openPage(browser, 'threads');
    await page.goto(url);
    report.first_frame_ms = Math.round(await firstFrame(page));
    check(await page.evaluate(() => Module.threaded), 'the isolated page runs the threaded program');
    await home(page, '01-home');

    // The first visit leaves every file of the game in the service worker's cache.
    const cached = await page.evaluate(async (files) => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 600; ++i) {
        const names = (await caches.keys()).filter((k) => k.startsWith('colour-meadow-'));
        if (names.length === 1 && (await (await caches.open(names[0])).keys()).length >= files)
          return (await (await caches.open(names[0])).keys()).length;
        await new Promise((r) => setTimeout(r, 100));
      }
      return 0;
    }, siteFiles);
    check(cached >= siteFiles, `the service worker keeps all ${siteFiles} files of the build (${cached} cached)`);

    const tile = await openPicture(page, '02');
    if (args.desktop) {
      const desktop = await desktopGallery();
      const web = decodePng(fs.readFileSync(path.join(out, '02-gallery.png')));
      let differing = 0;
      for (let y = 0; y < 960; y += 2)
        for (let x = 0; x < 540; x += 2)
          if (distance(web.pixel(x, y), desktop.pixel(x, y)) > 40)
            ++differing;
      // Drifting clouds and the two text engines' edges differ a little.
      check(differing <= 270 * 480 * 0.03, `the gallery looks as the desktop's (${differing} of ${270 * 480} samples differ)`);
    }
    const filled = await colourPicture(page, '03');
    // The fill and the save ran on the pool's threads: every worker the page
    // started for the pool runs one, and one more decodes the gallery's pictures.
    const threads = await page.evaluate(() => ({started: Module.workerThreads, running: PThread.runningWorkers.length}));
    check(threads.started >= 1 && threads.running === threads.started + 1,
      `the threaded page's pool runs on its ${threads.started} workers, beside the picture decoder (${threads.running} running)`);
    // Sound started with the first touches and is being fed.
    check(await page.evaluate(() => Module.cmAudio && Module.cmAudio.context.state === 'running'
      && Module.cmAudio.scheduledUntil > Module.cmAudio.context.currentTime),
      'Web Audio runs after the first touch and the mixer keeps it fed');
    await sleep(1000);
    report.colouring_frames = summary((await frameTimes(page)).slice(-90));
    await tapObject(page, 'Painter.Back');
    const tileAgain = await waitFor(page, 'Image 0');
    await sleep(600);
    const gallery = await shot(page, '04-gallery-after');
    const shown = countNear(gallery, tileAgain.rect, filled.colour, 24);
    check(shown > tile.rect[2] * tile.rect[3] * 0.05, `the gallery's tile 0 shows the colouring (${shown} pixels of it)`);

    // A reload is a new visit: the colouring comes back from IndexedDB.
    await page.reload();
    await firstFrame(page);
    await home(page, '05-home-reloaded');
    const tileReloaded = await openPicture(page, '05');
    const reloaded = await shot(page, '05-gallery-reloaded');
    const kept = countNear(reloaded, tileReloaded.rect, filled.colour, 24);
    check(kept > tile.rect[2] * tile.rect[3] * 0.05, `after a reload tile 0 still shows the colouring (${kept} pixels)`);
    await tapObject(page, 'Image 0');
    await waitFor(page, 'Painter.BucketButton');
    await sleep(800);
    const reopened = await shot(page, '05-colouring-reloaded');
    check(distance(reopened.pixel(...filled.point), filled.colour) <= 24,
      `after a reload the picture is still coloured (${reopened.pixel(...filled.point)})`);
    await tapObject(page, 'Painter.Back');
    await tapObject(page, 'GameManager.BackToMain');
    await home(page, '06-home');

    await tapObject(page, 'GameManager._GlowButton');
    const glowBack = await waitFor(page, 'GlowManager.Back');
    await sleep(500);
    const glowBefore = await shot(page, '07-glow');
    check(colours(glowBefore, [0, 0, 540, 960]) > 4, 'the glow screen is drawn');
    await stroke(page, 60, 300, 300, 500);
    await sleep(400);
    const glowed = await shot(page, '08-glowed');
    const core = glowed.pixel(180, 400);
    check(distance(core, [255, 255, 255]) <= 60 && distance(core, glowBefore.pixel(180, 400)) > 60,
      `the glow stroke shines along the finger's path (${core})`);
    // Two fingers: the one that went down first draws; the other, put down
    // while the first is held, draws nothing.
    let [ax, ay] = await toPage(page, 60, 700);
    const first = await page.touchscreen.touchStart(ax, ay);
    await sleep(100);
    const [bx, by] = await toPage(page, 250, 180);
    const second = await page.touchscreen.touchStart(bx, by);
    for (let i = 1; i <= 12; ++i) {
      await sleep(30);
      [ax, ay] = await toPage(page, 60 + 240 * i / 12, 700 + 150 * i / 12);
      await first.move(ax, ay);
      if (i <= 4)
        await second.move(bx + 15 * i, by + 10 * i);
    }
    await second.end();
    await first.end();
    await sleep(400);
    const twoFingers = await shot(page, '08-two-fingers');
    const firstDrew = distance(twoFingers.pixel(180, 775), glowed.pixel(180, 775)) > 60;
    let secondDrew = 0;
    for (let y = 170; y < 230; y += 3)
      for (let x = 240; x < 320; x += 3)
        if (distance(twoFingers.pixel(x, y), glowed.pixel(x, y)) > 60)
          ++secondDrew;
    check(firstDrew && secondDrew === 0,
      `the first finger draws and a second one put down meanwhile does not (${firstDrew ? 'drew' : 'did not draw'}; ${secondDrew} samples under the second changed)`);

    // Saving the glow picture hands the browser a PNG to download.
    const downloads = path.join(out, 'downloads');
    fs.mkdirSync(downloads, {recursive: true});
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await tapObject(page, 'GlowManager.Save_Image');
    let saved = null;
    for (let i = 0; i < 100 && !saved; ++i) {
      saved = fs.readdirSync(downloads).find((f) => f.endsWith('.png'));
      await sleep(100);
    }
    let savedPicture = null;
    try {
      savedPicture = saved && decodePng(fs.readFileSync(path.join(downloads, saved)));
    } catch (e) {
      savedPicture = null;
    }
    check(savedPicture && savedPicture.width > 100 && savedPicture.height > 100,
      `the saved glow picture is a PNG download (${saved || 'none'}${savedPicture ? `, ${savedPicture.width} x ${savedPicture.height}` : ''})`);
    await tap(page, ...centre(glowBack));
    await home(page, '09-home');

    await tapObject(page, 'GameManager._FireWorksButton');
    const fireworksBack = await waitFor(page, 'GameManager.BackFromFireWorks');
    await sleep(500);
    const night = await shot(page, '10-fireworks');
    await stroke(page, 150, 800, 300, 300);
    await sleep(200);
    const launched = await shot(page, '11-launched');
    let changed = 0;
    for (let y = 300; y < 800; y += 4)
      for (let x = 150; x < 300; x += 4)
        if (distance(launched.pixel(x, y), night.pixel(x, y)) > 60)
          ++changed;
    check(changed > 20, `the firework's fuse line lights up the night sky (${changed} samples changed)`);
    await tap(page, ...centre(fireworksBack));
    await home(page, '12-home');

    // The gift opens the house's other game in a new tab.
    const ours = page.url();
    const opened = browser.waitForTarget((t) => t.type() === 'page' && t.url() !== ours && t.url() !== 'about:blank',
      {timeout: 15000}).then((t) => t, () => null);
    await tapObject(page, 'GameManager._NewGame');
    // A grown-up reads the three digits the gate spells out and taps them.
    const words = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
    const prompt = await waitFor(page, 'GatePrompt').catch(() => null);
    const digits = prompt ? prompt.text.split(',').map((w) => words.indexOf(w.trim())) : [];
    check(digits.length === 3 && digits.every((d) => d >= 0), `the grown-ups' gate asks for three digits ("${prompt ? prompt.text : ''}")`);
    for (const d of digits)
      await tapObject(page, `GateKey ${d}`);
    const tab = await opened;
    check(tab !== null, `a link opens in a new tab (${tab ? tab.url() : 'none'})`);
    if (tab)
      await (await tab.page())?.close();
    await page.close();

    // The second visit with no server: the service worker has the game.
    await stopServer(built);
    const offline = await fetch(`http://127.0.0.1:${port}/`).then(() => false, () => true);
    check(offline, 'the server is stopped');
    page = await openPage(browser, 'offline');
    await page.goto(url);
    await firstFrame(page);
    await home(page, '13-home-offline');
    const offlineTile = await openPicture(page, '13');
    const offlineGallery = await shot(page, '13-gallery-offline');
    check(countNear(offlineGallery, offlineTile.rect, filled.colour, 24) > tile.rect[2] * tile.rect[3] * 0.05,
      'offline, the gallery still shows the colouring');
    await page.close();

    // One thread: a page without cross-origin isolation.
    const plain = startServer('python3', [path.join(top, 'web/serve.py'), '--dir', site, '--port', String(plainPort), '--no-isolation'], plainPort);
    try {
      await waitForServer(plainPort, plain);
      page = await openPage(browser, 'single');
      await page.goto(`http://127.0.0.1:${plainPort}/${query}`);
      report.first_frame_single_ms = Math.round(await firstFrame(page));
      check(!(await page.evaluate(() => Module.threaded)), 'the page that is not isolated runs the single-threaded program');
      await home(page, '14-home-single');
      await openPicture(page, '14');
      const single = await colourPicture(page, '15');
      report.colouring_frames_single = summary((await frameTimes(page)).slice(-90));
      let differing = 0, total = 0;
      const [ax, ay] = filled.area;
      for (let y = ay; y < ay + 300; y += 2)
        for (let x = ax; x < ax + 300; x += 2, ++total)
          if (distance(single.after.pixel(x, y), filled.after.pixel(x, y)) > 2)
            ++differing;
      check(differing <= total * 0.002, `one thread colours the picture as the threaded page did (${differing} of ${total} samples differ)`);
      await page.close();
    } finally {
      await stopServer(plain);
    }
  } catch (error) {
    if (currentPage && !currentPage.isClosed())
      await currentPage.screenshot({path: path.join(out, 'failure.png')}).catch(() => {});
    throw error;
  } finally {
    await browser.close();
    await stopServer(built);
  }
}

try {
  await run();
} catch (error) {
  check(false, `the road was walked to its end (${error.message})`);
}
fs.writeFileSync(path.join(out, 'report.json'), JSON.stringify(report, null, 2) + '\n');
console.log(`measured: ${JSON.stringify(report)}`);
console.log(`screenshots and logs: ${out}`);
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
