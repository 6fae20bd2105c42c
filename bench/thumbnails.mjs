// Grid thumbnails through the real window (test build), on a folder of 300 camera photos
// (6000 x 4000 JPEGs with EXIF thumbnails, made once by bench/make-camera-photos.sh outside the
// repository). Each run starts the program cold (empty thumbnail cache), picks the folder in
// the real dialog and measures, from the moment the dialog's choice reaches the page:
//   - until every tile of the first screen shows a picture (goal < 0.3 s),
//   - until every tile of the first screen shows its decoded picture (goal < 1.5 s),
// then scrolls to the end and back and reads the web process's memory (goal < 600 MB).
// Prints figures; asserts nothing.
//
//   PIXLORE_BINARY=build/test/src/pixlore node bench/thumbnails.mjs [--runs N] [--folder F]
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By, until } from 'selenium-webdriver';
import { makeHome, removeDir, startApp } from '../tests/e2e/harness.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const RUNS = Number(option('--runs', 3));
const here = path.dirname(fileURLToPath(import.meta.url));
const folder = execFileSync(path.join(here, 'make-camera-photos.sh'), [option('--folder', '/tmp/pixlore-bench/camera-300')], {
  encoding: 'utf8',
}).trim();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Watches the tiles of the first screen from inside the page.
const WATCH = `
  const bench = (window.__bench = { picked: null, drawn: null, shown: null, decoded: null, tiles: 0, decodes: 0 });
  const fetchBefore = window.fetch;
  window.fetch = function (input, init) {
    const answer = fetchBefore.call(this, input, init);
    if (String(input).endsWith('/pickFolder')) answer.then(() => (bench.picked = performance.now()));
    if (bench.decoded === null && String(input).endsWith('stage=2')) bench.decodes++;
    return answer;
  };
  const scroller = (element) => {
    for (let e = element.parentElement; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (/(auto|scroll)/.test(style.overflowY) && e.scrollHeight > e.clientHeight) return e;
    }
    return document.scrollingElement;
  };
  const timer = setInterval(() => {
    const pictures = [...document.querySelectorAll('.photo-tile-picture')];
    if (bench.picked === null || pictures.length === 0) return;
    const pane = scroller(pictures[0]).getBoundingClientRect();
    const visible = pictures.filter((p) => {
      const r = p.closest('.photo-tile').getBoundingClientRect();
      return r.bottom > pane.top && r.top < pane.bottom;
    });
    bench.tiles = visible.length;
    const now = performance.now();
    if (bench.drawn === null) bench.drawn = now;
    if (bench.shown === null && visible.every((p) => p.dataset.shows !== 'none')) bench.shown = now;
    if (visible.every((p) => p.dataset.shows === 'full')) {
      bench.decoded = now;
      clearInterval(timer);
    }
  }, 2);`;

const SCROLL_THROUGH = `
  const done = arguments[arguments.length - 1];
  const first = document.querySelector('.photo-tile');
  let pane = first.parentElement;
  while (pane && !(pane.scrollHeight > pane.clientHeight && /(auto|scroll)/.test(getComputedStyle(pane).overflowY))) pane = pane.parentElement;
  (async () => {
    const step = pane.clientHeight;
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    while (pane.scrollTop + pane.clientHeight < pane.scrollHeight - 1) { pane.scrollTop += step; await wait(150); }
    const end = pane.scrollTop;
    while (pane.scrollTop > 0) { pane.scrollTop -= step; await wait(150); }
    return end;
  })().then(done, (e) => done(String(e)));`;

const figures = { start: [], drawn: [], shown: [], decoded: [], tiles: [], web: [], all: [] };
for (let run = 0; run < RUNS; run++) {
  const home = makeHome();
  const app = await startApp({ home });
  try {
    await app.waitForPage();
    await app.driver.wait(() => app.driver.executeScript('return performance.timing.loadEventEnd > 0'), 10000);
    figures.start.push(await app.driver.executeScript('return performance.timing.loadEventEnd - performance.timeOrigin'));
    await app.driver.executeScript(WATCH);
    const open = await app.driver.wait(until.elementLocated(By.xpath("//button[.//*[normalize-space()='Open photos']]")), 20000);
    await open.click();
    await app.chooseFolderInDialog(folder);
    await app.driver.wait(() => app.driver.executeScript('return window.__bench.decoded !== null'), 60000);
    const bench = await app.driver.executeScript('return window.__bench');
    figures.drawn.push(bench.drawn - bench.picked);
    figures.shown.push(bench.shown - bench.picked);
    figures.decoded.push(bench.decoded - bench.picked);
    figures.tiles.push(bench.tiles);

    const scrolled = await app.driver.executeAsyncScript(SCROLL_THROUGH);
    if (typeof scrolled === 'string') throw new Error(scrolled);
    await sleep(3000);
    const memory = app.memory();
    figures.web.push(memory.web);
    figures.all.push(memory.rss);
    console.log(
      `run ${run + 1}: first screen of ${bench.tiles} tiles: drawn after ${(bench.drawn - bench.picked).toFixed(0)} ms, pictures after ${(bench.shown - bench.picked).toFixed(0)} ms, ` +
        `decoded after ${(bench.decoded - bench.picked).toFixed(0)} ms (${bench.decodes} decodes asked meanwhile); after scrolling to ${scrolled} px and back: ` +
        `web process ${figures.web.at(-1).toFixed(0)} MiB, all processes ${figures.all.at(-1).toFixed(0)} MiB`,
    );
  } finally {
    await app.stop();
    removeDir(home);
  }
}

console.log(`folder: ${folder} (300 photos 6000x4000 with EXIF thumbnails); ${RUNS} cold runs, medians:`);
console.log(`  web view start to load event (from its time origin): ${median(figures.start).toFixed(0)} ms`);
console.log(`  folder chosen -> the grid's first tiles exist (the folder's listing and the grid, before any picture): ${median(figures.drawn).toFixed(0)} ms`);
console.log(`  folder chosen -> every first-screen tile shows a picture: ${median(figures.shown).toFixed(0)} ms (goal < 300 ms)`);
console.log(`  folder chosen -> every first-screen tile shows its decoded picture: ${median(figures.decoded).toFixed(0)} ms (goal < 1500 ms)`);
console.log(`  web process RSS after scrolling to the end and back: ${median(figures.web).toFixed(0)} MiB (goal < 600 MB); all processes ${median(figures.all).toFixed(0)} MiB`);
console.log('  (2 shared cores: other work on the machine makes these noisy)');
