// Memory of the program while it opens a folder of huge images: by default three 20000 x 20000
// PNGs of about 1.2 MB each (made once outside the repository). Each run starts the program
// cold, picks the folder in the real dialog, samples the resident memory of the program and
// every process below it every 100 ms until every tile has settled (a picture or none), and
// prints the highest sample, the sum of each process's own peak and the time taken.
// Goal: under 1 GB. Prints figures; asserts nothing.
//
//   PIXLORE_BINARY=build/test/src/pixlore node bench/hostileImages.mjs [--runs N] [--count N] [--side N]
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { makeHome, removeDir, startApp } from '../tests/e2e/harness.mjs';
import { writeHugePng } from '../tests/e2e/hostile-images.mjs';
import { openFolder, waitFor } from '../tests/e2e/page.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const RUNS = Number(option('--runs', 3));
const COUNT = Number(option('--count', 3));
const SIDE = Number(option('--side', 20000));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const folder = `/tmp/pixlore-bench/huge-png-${COUNT}x${SIDE}`;
if (!existsSync(path.join(folder, '.complete'))) {
  mkdirSync(folder, { recursive: true });
  for (let i = 1; i <= COUNT; i++) await writeHugePng(path.join(folder, `huge-${i}.png`), SIDE, SIDE);
  writeFileSync(path.join(folder, '.complete'), '');
}

const figures = { sampled: [], peaks: [], settled: [], idle: [] };
for (let run = 0; run < RUNS; run++) {
  const home = makeHome();
  const app = await startApp({ home });
  try {
    await app.waitForPage();
    await sleep(1000);
    figures.idle.push(app.memory().rss);
    let highest = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        highest = Math.max(highest, app.memory().rss);
        await sleep(100);
      }
    })();
    const started = Date.now();
    await openFolder(app, folder, COUNT);
    await waitFor(
      app,
      `return [...document.querySelectorAll('.photo-tile-picture')].every((p) => p.dataset.shows !== 'none')`,
      'every tile settled',
      120000,
    );
    const settled = Date.now() - started;
    await sleep(2000); // whatever the host or the web view still does with them
    sampling = false;
    await sampler;
    const { peak } = app.memory();
    const shows = await app.driver.executeScript(
      `return [...document.querySelectorAll('.photo-tile-picture')].map((p) => p.dataset.shows).join(', ')`,
    );
    figures.sampled.push(highest);
    figures.peaks.push(peak);
    figures.settled.push(settled);
    console.log(
      `run ${run + 1}: idle ${figures.idle.at(-1).toFixed(0)} MiB; highest sample ${highest.toFixed(0)} MiB; ` +
        `sum of the processes' peaks ${peak.toFixed(0)} MiB; tiles settled after ${settled} ms (${shows})`,
    );
  } finally {
    await app.stop();
    removeDir(home);
  }
}

console.log(`folder: ${folder} (${COUNT} PNGs of ${SIDE} x ${SIDE}); ${RUNS} cold runs, medians:`);
console.log(`  all processes, idle before opening: ${median(figures.idle).toFixed(0)} MiB`);
console.log(`  all processes, highest resident sample while opening: ${median(figures.sampled).toFixed(0)} MiB (goal < 1024 MiB)`);
console.log(`  all processes, sum of each process's peak: ${median(figures.peaks).toFixed(0)} MiB`);
console.log(`  folder picked -> every tile settled: ${median(figures.settled).toFixed(0)} ms`);
