// Photo grid benchmarks through the real window (test build). Prints figures; asserts nothing.
// Figures depend on the machine's load: the load average is printed with them.
//   1. a folder of 10,000 small photos: from the picker's answer until the grid is drawn, and a
//      first click on a tile until it is drawn selected;
//   2. releasing "2" with 5,000 of them selected: until the tiles are redrawn, and until the tag
//      file has been written;
//   3. a folder of 300 camera-size JPEGs: from the picker's answer until the first screen of
//      tiles is painted, and the web process's memory after scrolling to the end.
//
//   PIXLORE_BINARY=build/test/src/pixlore node bench/photosGrid.mjs [--camera <folder>]
// The camera folder is made once by bench/make-camera-photos.sh (default /tmp/pixlore-bench/camera-300).
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, makeImage, removeHome, startApp } from '../tests/e2e/harness.mjs';
import { buttonLabelled, chooseMenuRow, release, waitFor, waitForMainWindow } from '../tests/e2e/page.mjs';

const CACHE = '/tmp/pixlore-bench';
const SMALL_COUNT = 10000;
const cameraArg = process.argv.indexOf('--camera');
const CAMERA = cameraArg > 0 ? process.argv[cameraArg + 1] : path.join(CACHE, 'camera-300');

const ms = (value) => `${value.toFixed(1)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;

async function smallFolder() {
  const dir = path.join(CACHE, `views-small-${SMALL_COUNT}`);
  mkdirSync(dir, { recursive: true });
  const first = path.join(dir, 'IMG_00001.jpg');
  if (!existsSync(first)) await makeImage(first, { width: 64, height: 48, color: 'steelblue' });
  for (let i = 2; i <= SMALL_COUNT; i++) {
    const file = path.join(dir, `IMG_${String(i).padStart(5, '0')}.jpg`);
    if (!existsSync(file)) copyFileSync(first, file);
  }
  return dir;
}

// Records in the page when host answers arrive: the picker's, and every tag-file write's.
function instrument(app) {
  return app.driver.executeScript(`
    if (window.__bench) return;
    window.__bench = { picked: null, writes: [] };
    const fetchBefore = window.fetch;
    window.fetch = async (url, init) => {
      const response = await fetchBefore(url, init);
      const command = String(url).split('/').pop();
      if (command === 'pickFolder') window.__bench.picked = performance.now();
      if (command === 'writeText') window.__bench.writes.push(performance.now());
      return response;
    };`);
}

// Starts watching the grid: `first` is the frame that lays out the first tiles (the grid shows and
// takes clicks), `all` the one that lays out the last of `count`.
function watchTiles(app, count) {
  return app.driver.executeScript(
    `const count = arguments[0];
     const bench = window.__bench;
     bench.first = null;
     bench.all = null;
     const laidOut = () => document.body.offsetHeight && performance.now();
     const check = () => {
       const tiles = document.querySelectorAll('.photo-tile').length;
       if (tiles > 0 && bench.first === null) bench.first = { at: laidOut(), tiles };
       if (tiles === count) bench.all = laidOut();
       else requestAnimationFrame(check);
     };
     requestAnimationFrame(check);`,
    count,
  );
}

async function openWatched(app, folder, count) {
  await instrument(app);
  await watchTiles(app, count);
  await app.driver.findElement(buttonLabelled('Open photos')).click();
  await app.chooseFolderInDialog(folder);
  await waitFor(app, 'return window.__bench.all !== null', `${count} tiles drawn`, 120000);
  return app.driver.executeScript(
    'const b = window.__bench; return { first: b.first.at - b.picked, tiles: b.first.tiles, all: b.all - b.picked }',
  );
}

// A click through WebDriver, timed in the page from the click event to the frame after the tile shows selected.
async function timedClick(app, name) {
  await app.driver.executeScript(
    `window.__bench.clicked = null;
     window.addEventListener('click', (event) => {
       const start = performance.now();
       const check = () => {
         if (!document.querySelector('.photo-tile[data-name="' + arguments[0] + '"].photo-tile--selected')) return requestAnimationFrame(check);
         requestAnimationFrame(() => (window.__bench.clicked = performance.now() - start));
       };
       requestAnimationFrame(check);
     }, { capture: true, once: true });`,
    name,
  );
  const picture = await app.driver.findElement({ css: `.photo-tile[data-name="${name}"] .photo-tile__picture` });
  await app.driver.actions().click(picture).perform();
  await waitFor(app, 'return window.__bench.clicked !== null', 'the click to show');
  return app.driver.executeScript('return window.__bench.clicked');
}

// Releases a key; times in the page from the key event to the second frame after it, and to the
// first tag-file write that completes after it.
async function timedKey(app, key, dotCount) {
  await app.driver.executeScript(
    `const bench = window.__bench;
     bench.key = null;
     let start;
     window.addEventListener('keyup', () => {
       start = performance.now();
       requestAnimationFrame(() => requestAnimationFrame(() => {
         bench.key = { start, handled, drawn: performance.now() - start, dots: document.querySelectorAll('.photo-tile__dot').length };
       }));
     }, { capture: true, once: true });
     // Registered after the page's own listener: runs once the operation and the redraw it caused are done.
     let handled;
     window.addEventListener('keyup', () => (handled = performance.now() - start), { once: true });`,
  );
  await release(app, key);
  await waitFor(app, 'return window.__bench.key !== null', 'the key to show');
  const written = await waitFor(
    app,
    'const b = window.__bench; const w = b.writes.find((t) => t > b.key.start); return w === undefined ? false : w - b.key.start;',
    'the tag file to be written',
    30000,
  );
  const { drawn, handled, dots } = await app.driver.executeScript('return window.__bench.key');
  if (dots !== dotCount) console.log(`  (expected ${dotCount} colour dots, saw ${dots})`);
  return { drawn, handled, written };
}

async function smallFolderBench() {
  const folder = await smallFolder();
  const names = readdirSync(folder).filter((name) => name.endsWith('.jpg'));
  // Every other photo red, so that the filter can pick 5,000 of them.
  const files = names.filter((_, i) => i % 2 === 0).map((name) => ({ name, tags: [], color: 'f44336' }));
  writeFileSync(path.join(folder, '.pixlore'), JSON.stringify({ files }));

  const home = makeHome();
  const app = await startApp({ home });
  try {
    await app.waitForPage();
    await waitForMainWindow(app);
    const open = await openWatched(app, folder, names.length);
    console.log(`open ${names.length} small photos: picker answer → first ${open.tiles} tiles laid out  ${ms(open.first)}   (goal < 300 ms)`);
    console.log(`  picker answer → all ${names.length} tiles laid out        ${ms(open.all)}`);
    const first = await app.driver.executeScript('return document.querySelector(".photo-tile").dataset.name');
    console.log(`  first click on a tile → drawn selected            ${ms(await timedClick(app, first))}`);

    // 5,000 selected: filter to the red ones, select all shown, clear the filter.
    await app.driver.findElement(buttonLabelled('Tags')).click();
    await chooseMenuRow(app, '#f44336');
    await waitFor(app, 'return document.querySelectorAll(".photo-tile").length === arguments[0]', 'the red photos', 30000, files.length);
    const selectStart = Date.now();
    await release(app, 'a', ['ctrl']);
    await waitFor(app, 'return document.querySelectorAll(".photo-tile--selected").length === arguments[0]', 'all selected', 30000, files.length);
    console.log(`  Ctrl+A on ${files.length} shown photos (WebDriver round trip)   ${ms(Date.now() - selectStart)}`);
    await app.driver.findElement({ css: '.filter-chips .q-chip__icon--remove' }).click();
    await waitFor(app, 'return document.querySelectorAll(".photo-tile").length === arguments[0]', 'every tile', 30000, names.length);
    await new Promise((resolve) => setTimeout(resolve, 1500));

    for (const [key, dots] of [['2', files.length], ['2', 0], ['2', files.length]]) {
      const { drawn, handled, written } = await timedKey(app, key, dots);
      console.log(
        `toggle a colour on ${files.length} selected of ${names.length}: operation and views updated ${ms(handled)}, ` +
          `redrawn ${ms(drawn)}, written ${ms(written)}   (goal < 100 ms)`,
      );
    }
  } finally {
    await app.stop();
    removeHome(home);
  }
}

// The web content processes of the app on this display, by their resident and proportional memory.
function webProcessMemory(app) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (!cmd.includes('WebKitWebProcess')) continue;
      const environ = readFileSync(`/proc/${pid}/environ`, 'latin1');
      if (!environ.includes(`DISPLAY=${app.display}\0`)) continue;
      const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      const pss = Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
      // The sandbox's launcher carries the same name; it holds a megabyte or two.
      if (rss > 16 * 1024) found.push({ pid, rss, pss });
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

// When every tile in the pane's visible part first shows a picture ("quick": the embedded
// thumbnail) and when all of them show the decoded one ("full"), after the picker's answer.
function watchFirstScreen(app) {
  return app.driver.executeScript(`
    const bench = window.__bench;
    bench.quick = null;
    bench.full = null;
    const check = () => {
      const pane = document.querySelector('.photos-block')?.parentElement;
      const tiles = [...document.querySelectorAll('.photo-tile')];
      if (!pane || tiles.length === 0) return requestAnimationFrame(check);
      const bottom = pane.getBoundingClientRect().bottom;
      const shows = tiles
        .filter((tile) => tile.getBoundingClientRect().top < bottom)
        .map((tile) => tile.querySelector('.photo-tile-picture').dataset.shows);
      if (bench.quick === null && shows.every((s) => s !== 'none')) bench.quick = { at: performance.now(), tiles: shows.length };
      if (shows.every((s) => s === 'full')) bench.full = { at: performance.now(), tiles: shows.length };
      else requestAnimationFrame(check);
    };
    check();`);
}

async function cameraBench() {
  if (!existsSync(CAMERA)) {
    console.log(`camera folder ${CAMERA} is missing: make it with bench/make-camera-photos.sh`);
    return;
  }
  const count = readdirSync(CAMERA).filter((name) => /\.jpe?g$/i.test(name)).length;
  const home = makeHome();
  const app = await startApp({ home });
  try {
    await app.waitForPage();
    await waitForMainWindow(app);
    await instrument(app);
    await watchFirstScreen(app);
    await app.driver.findElement(buttonLabelled('Open photos')).click();
    await app.chooseFolderInDialog(CAMERA);
    await waitFor(app, 'return window.__bench.full !== null', 'the first screen', 120000);
    const { quick, full, picked } = await app.driver.executeScript('return window.__bench');
    console.log(`open ${count} camera JPEGs: picker answer → first screen shows pictures (${quick.tiles} tiles)  ${ms(quick.at - picked)}`);
    console.log(`  picker answer → first screen shows the decoded thumbnails            ${ms(full.at - picked)}`);
    const show = (label) =>
      webProcessMemory(app).forEach(({ pid, rss, pss }) => console.log(`  web process ${pid} ${label}: RSS ${mib(rss)}, PSS ${mib(pss)}`));
    show('after the first screen');

    // Scroll down one screen at a time, letting each screen's pictures load, to the end.
    const started = Date.now();
    for (;;) {
      const atEnd = await app.driver.executeScript(`
        const pane = document.querySelector('.photos-block').parentElement;
        pane.scrollTop += pane.clientHeight;
        return pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 1;`);
      await new Promise((resolve) => setTimeout(resolve, 400));
      if (atEnd) break;
    }
    await waitFor(
      app,
      `const pane = document.querySelector('.photos-block').parentElement;
       const bottom = pane.getBoundingClientRect().bottom;
       return [...document.querySelectorAll('.photo-tile-picture')].filter((p) => p.getBoundingClientRect().bottom > pane.getBoundingClientRect().top && p.getBoundingClientRect().top < bottom).every((p) => p.dataset.shows === 'full');`,
      'the last screen',
      120000,
    );
    console.log(`  scrolled to the end in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    show('after scrolling to the end');
    await new Promise((resolve) => setTimeout(resolve, 5000));
    show('5 s later');
  } finally {
    await app.stop();
    removeHome(home);
  }
}

console.log(`load average at start: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
await smallFolderBench();
await cameraBench();
console.log(`load average at end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
