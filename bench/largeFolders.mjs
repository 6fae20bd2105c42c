// Large folders through the real window (test build): one figure beside its goal for each
// measured row, on folders this script makes itself (outside the repository, reused between
// runs): 10,000 and 100,000 small photos, and 300 camera photos (bench/make-camera-photos.sh).
// Prints figures and the load average; asserts nothing. With two shared cores, other work on the
// machine shows in every figure: run it when the load is low.
//
//   PIXLORE_BINARY=build/test/src/pixlore node bench/largeFolders.mjs [--runs N] [--only camera|small|huge]
//
// Every time counts from the moment the folder dialog's answer reaches the page, or from the
// key event, to the end of the frame that shows the result (a task posted from the
// requestAnimationFrame callback of that frame runs once it is painted).
import { execFileSync } from 'node:child_process';
import { existsSync, linkSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeHome, makeImage, removeHome, startApp } from '../tests/e2e/harness.mjs';
import { buttonLabelled, chooseMenuRow, release, waitFor, waitForMainWindow } from '../tests/e2e/page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const CACHE = '/tmp/pixlore-bench';
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const RUNS = Number(option('--runs', 3));
const ONLY = option('--only', null);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const rows = [];
function row(what, figure, goal, met) {
  rows.push({ what, figure, goal, met });
  console.log(`  ${met ? 'meets' : 'MISSES'}  ${what}: ${figure}   (goal: ${goal})`);
}
const ms = (value) => `${Math.round(value)} ms`;

// ---- folders ----

// `count` names for one small JPEG: hard links, so 100,000 photos take no room.
async function smallFolder(count) {
  const dir = path.join(CACHE, `small-${count}`);
  const done = path.join(dir, `.complete`);
  if (!existsSync(done)) {
    mkdirSync(dir, { recursive: true });
    // A file takes at most 65,000 links on ext4: one source for every 50,000 names.
    for (let i = 1; i <= count; i++) {
      const block = Math.floor((i - 1) / 50000);
      const source = path.join(CACHE, block === 0 ? 'small-source.jpg' : `small-source-${block}.jpg`);
      if (!existsSync(source)) await makeImage(source, { width: 64, height: 48, color: 'steelblue' });
      const file = path.join(dir, `IMG_${String(i).padStart(6, '0')}.jpg`);
      if (!existsSync(file)) linkSync(source, file);
    }
    writeFileSync(done, '');
  }
  return dir;
}

// Every other photo red (so a filter picks half of them), or no labels at all.
function resetTagFile(folder, count, halfRed) {
  const file = path.join(folder, '.pixlore');
  if (!halfRed) return rmSync(file, { force: true });
  const files = [];
  for (let i = 1; i <= count; i += 2) files.push({ name: `IMG_${String(i).padStart(6, '0')}.jpg`, tags: [], color: 'f44336' });
  writeFileSync(file, JSON.stringify({ files }));
}

// ---- the page ----

// Marks in the page: when the dialog's answer came, and each tag-file write's start and end.
const INSTRUMENT = `
  if (!window.__bench) {
    const bench = (window.__bench = { picked: null, writes: [] });
    const fetchBefore = window.fetch;
    window.fetch = function (input, init) {
      const command = String(input);
      const started = performance.now();
      const answer = fetchBefore.call(this, input, init);
      if (command.endsWith('/pickFolder')) answer.then(() => (bench.picked = performance.now()));
      if (command.endsWith('/writeText')) {
        const write = { started, ended: null };
        bench.writes.push(write);
        answer.then(() => (write.ended = performance.now()));
      }
      return answer;
    };
    // Resolves at the end of the next painted frame.
    bench.painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()))));
    bench.pane = () => document.querySelector('.photos-block')?.parentElement ?? null;
    // The tiles whose box meets the pane's visible part, with what their pictures show.
    bench.visible = () => {
      const pane = bench.pane();
      if (!pane) return [];
      const view = pane.getBoundingClientRect();
      return [...document.querySelectorAll('.photo-tile')]
        .filter((tile) => {
          const r = tile.getBoundingClientRect();
          return r.bottom > view.top && r.top < view.bottom && r.height > 0;
        })
        .map((tile) => ({ name: tile.dataset.name, shows: tile.querySelector('.photo-tile-picture')?.dataset.shows }));
    };
  }`;

// Watches the first screen after the folder's choice: when its tiles exist, when each shows a
// picture, and when each shows its picture at full quality.
const WATCH_FIRST_SCREEN = `
  const bench = window.__bench;
  Object.assign(bench, { picked: null, laidOut: null, quick: null, full: null, tiles: 0 });
  const check = () => {
    if (bench.picked === null) return requestAnimationFrame(check);
    const visible = bench.visible();
    if (visible.length === 0) return requestAnimationFrame(check);
    const now = performance.now();
    bench.tiles = visible.length;
    bench.laidOut ??= now;
    if (bench.quick === null && visible.every((t) => t.shows !== 'none')) bench.quick = now;
    if (visible.every((t) => t.shows === 'full')) bench.full = now;
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);`;

async function openWatched(app, folder, timeout = 120000) {
  // Scrolling a large folder screen by screen takes longer than WebDriver's default 30 s on a busy machine.
  await app.driver.manage().setTimeouts({ script: 600000 });
  await app.driver.executeScript(INSTRUMENT);
  await app.driver.executeScript(WATCH_FIRST_SCREEN);
  await app.driver.findElement(buttonLabelled('Open photos')).click();
  await app.chooseFolderInDialog(folder);
  await waitFor(app, 'return window.__bench.full !== null', `the first screen of ${folder}`, timeout);
  const b = await app.driver.executeScript('return window.__bench');
  return { laidOut: b.laidOut - b.picked, quick: b.quick - b.picked, full: b.full - b.picked, tiles: b.tiles };
}

// Releases a key and times, in the page, the frame that shows the change and the tag-file
// write it causes (which should start after that frame).
async function timedKey(app, key, modifiers = []) {
  await app.driver.executeScript(`
    const bench = window.__bench;
    bench.key = null;
    window.addEventListener('keyup', (event) => {
      const start = performance.now();
      const writesBefore = bench.writes.length;
      bench.painted().then((drawn) => (bench.key = { start, drawn, writesBefore }));
    }, { capture: true, once: true });`);
  await release(app, key, modifiers);
  await waitFor(app, 'return window.__bench.key !== null', 'the key to show');
  return app.driver.executeScript('return window.__bench.key');
}

async function timedWrite(app, key) {
  return waitFor(
    app,
    `const b = window.__bench; const w = b.writes[arguments[0].writesBefore];
     return w && w.ended !== null ? { started: w.started, ended: w.ended } : false;`,
    'the tag file to be written',
    60000,
    key,
  );
}

// Scrolls the pane from top to bottom in `frames` equal steps, one a frame, then back to the
// top; returns the longest frame and the count of frames over 50 ms.
const SCROLL_THROUGH = `
  const done = arguments[arguments.length - 1];
  const frames = arguments[0];
  const pane = window.__bench.pane();
  const total = pane.scrollHeight - pane.clientHeight;
  const gaps = [];
  let last = null;
  let i = 0;
  const step = (now) => {
    if (last !== null) gaps.push(now - last);
    last = now;
    if (i > frames) {
      pane.scrollTop = 0;
      const slowAt = gaps.flatMap((g, at) => (g > 50 ? [at + 1] : []));
      return done({ longest: Math.max(...gaps), slow: slowAt.length, slowAt, frames: gaps.length, height: pane.scrollHeight });
    }
    pane.scrollTop = (total * i++) / frames;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

// Scrolls one screen at a time, letting every screen's pictures come, to the end.
const SCROLL_SCREENS = `
  const done = arguments[arguments.length - 1];
  const bench = window.__bench;
  const pane = bench.pane();
  (async () => {
    while (pane.scrollTop + pane.clientHeight < pane.scrollHeight - 1) {
      pane.scrollTop += pane.clientHeight;
      const until = performance.now() + 20000;
      await bench.painted();
      while (bench.visible().some((t) => t.shows !== 'full') && performance.now() < until) await bench.painted();
    }
    return pane.scrollTop;
  })().then(done, (e) => done(String(e)));`;

// ---- the rows ----

async function cameraRows() {
  console.log(`300 camera photos (6000 x 4000, about 7 MB each); load average ${loadAverage()}`);
  const folder = execFileSync(path.join(here, 'make-camera-photos.sh'), [path.join(CACHE, 'camera-300')], { encoding: 'utf8' }).trim();
  const cold = [];
  const again = [];
  const aboveIdle = [];
  for (let run = 0; run < RUNS; run++) {
    const home = makeHome();
    try {
      let app = await startApp({ home });
      try {
        await app.waitForPage();
        await waitForMainWindow(app);
        await sleep(3000);
        const idle = app.memory();
        const open = await openWatched(app, folder);
        cold.push(open);
        const scrolled = await app.driver.executeAsyncScript(SCROLL_SCREENS);
        if (typeof scrolled === 'string') throw new Error(scrolled);
        await sleep(3000);
        const after = app.memory();
        aboveIdle.push({ all: after.rss - idle.rss, web: after.web, idle: idle.rss, webAbove: after.web - idle.web });
        console.log(
          `    cold run ${run + 1}: ${open.tiles} tiles: laid out ${ms(open.laidOut)}, pictures ${ms(open.quick)}, full quality ${ms(open.full)}; ` +
            `after scrolling: all processes ${after.rss.toFixed(0)} MiB (idle ${idle.rss.toFixed(0)}), web process ${after.web.toFixed(0)} MiB ` +
            `(idle ${idle.web.toFixed(0)}), the rest ${(after.rss - after.web).toFixed(0)} MiB (idle ${(idle.rss - idle.web).toFixed(0)})`,
        );
      } finally {
        await app.stop();
      }
      // The same folder in a new run of the program: the shared thumbnail folders are kept.
      app = await startApp({ home });
      try {
        await app.waitForPage();
        await waitForMainWindow(app);
        const open = await openWatched(app, folder);
        again.push(open);
        console.log(`    second opening ${run + 1}: pictures ${ms(open.quick)}, full quality ${ms(open.full)}`);
      } finally {
        await app.stop();
      }
    } finally {
      removeHome(home);
    }
  }
  const full = median(cold.map((o) => o.full));
  row('300 camera photos, cold: every first-screen tile at full quality', ms(full), 'under 1000 ms', full < 1000);
  const second = median(again.map((o) => o.full));
  row('the same folder opened a second time (new program run): full quality', ms(second), 'under 300 ms', second < 300);
  const quick = median(cold.map((o) => o.quick));
  row('300 camera photos: every first-screen tile shows a picture', ms(quick), 'under 200 ms', quick < 200);
  const above = median(aboveIdle.map((m) => m.all));
  row(
    `memory after scrolling the 300, above the idle program (idle ${median(aboveIdle.map((m) => m.idle)).toFixed(0)} MiB, web process ${median(aboveIdle.map((m) => m.web)).toFixed(0)} MiB, ${median(aboveIdle.map((m) => m.webAbove)).toFixed(0)} above its idle)`,
    `${above.toFixed(0)} MiB`,
    'under 60 MiB',
    above < 60,
  );
}

async function smallRows(count, { labels }) {
  console.log(`${count} small photos; load average ${loadAverage()}`);
  const folder = await smallFolder(count);
  resetTagFile(folder, count, labels);
  const home = makeHome();
  const app = await startApp({ home });
  try {
    await app.waitForPage();
    await waitForMainWindow(app);
    const open = await openWatched(app, folder);
    // Timed once the folder is picked (the file services reach only picked folders), in the page
    // from the request to the parsed answer: only the time is sent back, not the listing, whose
    // trip through WebDriver would take longer than the listing itself.
    const listing = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const start = performance.now();
       fetch('ipc://localhost/listFolder', { method: 'POST', body: JSON.stringify({ path: arguments[0] }) })
         .then((r) => r.json())
         .then(() => done(performance.now() - start), () => done(NaN));`,
      folder,
    );
    row(`${count} small photos: the first screen laid out (listing alone: ${ms(listing)})`, ms(open.laidOut), 'at once, under 500 ms', open.laidOut < 500);
    const scroll = await app.driver.executeAsyncScript(SCROLL_THROUGH, 300);
    row(
      `${count} small photos: scrolled top to bottom (${scroll.height} px) in ${scroll.frames} frames, longest frame`,
      `${ms(scroll.longest)}, ${scroll.slow} over 50 ms${scroll.slow ? ` (frames ${scroll.slowAt.slice(0, 8).join(", ")})` : ""}`,
      'smooth: no frame over 50 ms',
      scroll.slow === 0,
    );

    if (labels) {
      // 5,000 shown: filter to the red ones and select them all.
      await app.driver.findElement(buttonLabelled('Tags')).click();
      await chooseMenuRow(app, '#f44336');
      await waitFor(app, 'return document.querySelector(".photos-block__count")?.innerText.includes("showed " + arguments[0])', 'the red photos', 30000, count / 2);
      await app.driver.executeAsyncScript('window.__bench.painted().then(arguments[arguments.length - 1])');
      const all = await timedKey(app, 'a', ['ctrl']);
      row(`Ctrl+A on ${count / 2} shown photos: tiles redrawn`, ms(all.drawn - all.start), 'under 100 ms', all.drawn - all.start < 100);
      await timedWrite(app, all);
      await app.driver.findElement({ css: '.filter-chips .q-chip__icon--remove' }).click();
      await waitFor(app, 'return document.querySelector(".photos-block__count")?.innerText.includes("showed " + arguments[0])', 'every photo', 30000, count);
      await sleep(1000);
      const drawn = [];
      const written = [];
      for (let i = 0; i < 3; i++) {
        const key = await timedKey(app, '2');
        const write = await timedWrite(app, key);
        drawn.push(key.drawn - key.start);
        written.push({ after: write.ended - key.drawn, startedAfterFrame: write.started >= key.drawn });
        await sleep(500);
      }
      const redraw = median(drawn);
      row(`colour key on ${count / 2} selected of ${count}: tiles redrawn`, ms(redraw), 'under 100 ms', redraw < 100);
      const after = median(written.map((w) => w.after));
      const offPath = written.every((w) => w.startedAfterFrame);
      row(
        `the same: tag file written, after the redraw (${offPath ? 'every write started after the frame' : 'a write started before the frame'})`,
        ms(after),
        'within 100 ms after the redraw, off the interaction path',
        after < 100 && offPath,
      );
    } else {
      const all = await timedKey(app, 'a', ['ctrl']);
      const key = await timedKey(app, '2');
      const write = await timedWrite(app, key);
      row(`Ctrl+A on all ${count}: tiles redrawn`, ms(all.drawn - all.start), 'without a pause (under 100 ms)', all.drawn - all.start < 100);
      row(`colour key on all ${count}: tiles redrawn`, ms(key.drawn - key.start), 'without a pause (under 100 ms)', key.drawn - key.start < 100);
      row(`the same: tag file written, after the redraw`, ms(write.ended - key.drawn), 'within 100 ms after the redraw', write.ended - key.drawn < 100);
      await app.driver.executeAsyncScript(SCROLL_THROUGH, 600);
      await sleep(3000);
      const web = app.memory().web;
      row(`web process after scrolling the ${count} end to end`, `${web.toFixed(0)} MiB`, 'under 600 MB (572 MiB)', web * 1048576 < 600e6);
    }
  } finally {
    await app.stop();
    removeHome(home);
  }
}

console.log(`load average at start: ${loadAverage()}; ${RUNS} cold runs for the camera rows (medians)`);
if (!ONLY || ONLY === 'camera') await cameraRows();
if (!ONLY || ONLY === 'small') await smallRows(10000, { labels: true });
if (!ONLY || ONLY === 'huge') await smallRows(100000, { labels: false });
console.log(`load average at end: ${loadAverage()}`);
console.log('\nfigure beside goal:');
for (const r of rows) console.log(`${r.met ? 'meets ' : 'MISSES'} | ${r.what} | ${r.figure} | ${r.goal}`);
