// Shell benchmarks through the real window (test build): start-up, host-call latency,
// listing a large folder, and large-file throughput. Prints figures; asserts nothing.
//
//   PIXLORE_BINARY=build/test/src/pixlore node bench/shell.mjs [--runs N]
import { randomBytes } from 'node:crypto';
import { closeSync, openSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import {
  assetUrl,
  homeEnv,
  killTree,
  makeHome,
  makeTempDir,
  removeDir,
  startApp,
  startDisplay,
} from '../tests/e2e/harness.mjs';

const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

// Wall-clock start of a process, from /proc (10 ms resolution).
function processStartEpochMs(pid) {
  const btime = Number(/^btime (\d+)$/m.exec(readFileSync('/proc/stat', 'utf8'))[1]);
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  return btime * 1000 + (startTicks * 1000) / 100;
}

function appPid(app) {
  const binary = path.basename(process.env.PIXLORE_BINARY);
  for (const pid of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      const environ = readFileSync(`/proc/${pid}/environ`, 'latin1');
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0')[0];
      if (path.basename(cmd) === binary && environ.includes(`DISPLAY=${app.display}\0`)) return Number(pid);
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error('the app process was not found');
}

// The program as a user starts it (no WebDriver): from spawning it to the page's load,
// which the test build reports on standard output.
async function directStartupRuns() {
  const home = makeHome();
  const screen = await startDisplay();
  const figures = [];
  try {
    for (let run = 0; run < RUNS; run++) {
      const started = Date.now();
      const app = spawn(process.env.PIXLORE_BINARY, [], {
        env: { ...process.env, ...homeEnv(home), DISPLAY: screen.display },
        stdio: ['ignore', 'pipe', 'ignore'],
      });
      try {
        const loaded = await new Promise((resolve, reject) => {
          let text = '';
          const timer = setTimeout(() => reject(new Error('the page did not load')), 30000);
          app.stdout.on('data', (chunk) => {
            text += chunk;
            const match = /pixlore-test: page loaded (\d+)/.exec(text);
            if (match) {
              clearTimeout(timer);
              resolve(Number(match[1]));
            }
          });
        });
        figures.push(loaded - started);
      } finally {
        killTree(app.pid);
      }
    }
  } finally {
    screen.stop();
    removeDir(home);
  }
  return figures;
}

async function startupRuns() {
  const home = makeHome();
  const figures = [];
  try {
    for (let run = 0; run < RUNS; run++) {
      const app = await startApp({ home });
      try {
        await app.waitForPage();
        await app.driver.wait(
          () => app.driver.executeScript('return performance.timing.loadEventEnd > 0'),
          10000,
        );
        const loadEnd = await app.driver.executeScript('return performance.timing.loadEventEnd');
        figures.push(loadEnd - processStartEpochMs(appPid(app)));
      } finally {
        await app.stop();
      }
    }
  } finally {
    removeDir(home);
  }
  return figures;
}

// Runs `count` calls one after the other in the page; milliseconds per call.
function sequentialCalls(app, command, args, count) {
  return app.driver.executeAsyncScript(
    `const [command, args, count, done] = arguments;
     (async () => {
       const body = JSON.stringify(args);
       const start = performance.now();
       for (let i = 0; i < count; i++) {
         const r = await fetch('ipc://localhost/' + command, { method: 'POST', body });
         if (!r.ok) throw new Error(command + ' answered ' + r.status);
         await r.arrayBuffer();
       }
       return (performance.now() - start) / count;
     })().then(done, (e) => done(String(e)));`,
    command,
    args,
    count,
  );
}

// Times whole fetches of `url` in the page: [milliseconds, bytes] per run.
function timedFetches(app, url, init, runs) {
  return app.driver.executeAsyncScript(
    `const [url, init, runs, done] = arguments;
     (async () => {
       const out = [];
       for (let i = 0; i < runs; i++) {
         const start = performance.now();
         const r = await fetch(url, init);
         if (!r.ok) throw new Error(url + ' answered ' + r.status);
         const bytes = (await r.arrayBuffer()).byteLength;
         out.push([performance.now() - start, bytes]);
       }
       return out;
     })().then(done, (e) => done(String(e)));`,
    url,
    init,
    runs,
  );
}

function listFolderRuns(app, folder, runs) {
  return app.driver.executeAsyncScript(
    `const [folder, runs, done] = arguments;
     (async () => {
       const out = [];
       for (let i = 0; i < runs; i++) {
         const start = performance.now();
         const r = await fetch('ipc://localhost/listFolder', { method: 'POST', body: JSON.stringify({ path: folder }) });
         const { names } = await r.json();
         out.push([performance.now() - start, names.length]);
       }
       return out;
     })().then(done, (e) => done(String(e)));`,
    folder,
    runs,
  );
}

function check(result) {
  if (typeof result === 'string') throw new Error(result);
  return result;
}

const direct = await directStartupRuns();
console.log(`start to page loaded, started directly: median ${fmt(median(direct))} over ${RUNS} runs ` +
  `(${direct.map((v) => v.toFixed(0)).join(', ')} ms; goal < 1000 ms)`);
const startup = await startupRuns();
console.log(`start to load event, started by WebDriver: median ${fmt(median(startup))} over ${RUNS} runs ` +
  `(${startup.map((v) => v.toFixed(0)).join(', ')} ms)`);

const home = makeHome();
const big = makeTempDir('pixlore-bench-big-');
const many = makeTempDir('pixlore-bench-many-');
const app = await startApp({ home });
try {
  await app.waitForPage();

  await sequentialCalls(app, 'getVersion', {}, 50); // warm-up
  const perCall = [];
  for (let i = 0; i < 5; i++) perCall.push(check(await sequentialCalls(app, 'getVersion', {}, 1000)));
  console.log(`small host call (getVersion), page to page: median ${median(perCall).toFixed(3)} ms ` +
    `per call over 5 x 1,000 (${perCall.map((v) => v.toFixed(3)).join(', ')}; goal < 1 ms)`);

  for (let i = 0; i < 10000; i++) closeSync(openSync(path.join(many, `photo-${String(i).padStart(5, '0')}.jpg`), 'w'));
  // The file services reach only folders the user picked.
  const pickedMany = app.startHostCall('pickFolder', { defaultPath: path.dirname(many) });
  await app.chooseFolderInDialog(many);
  if ((await pickedMany).json !== many) throw new Error('the folder dialog did not answer the folder');
  const listed = check(await listFolderRuns(app, many, 7));
  if (listed.some(([, n]) => n !== 10000)) throw new Error('listFolder missed entries');
  console.log(`listFolder of 10,000 entries, page to page: median ${fmt(median(listed.map(([ms]) => ms)))} ` +
    `over 7 runs (goal < 100 ms)`);

  const file = path.join(big, 'large.jpg');
  writeFileSync(file, randomBytes(13 * 1024 * 1024));
  const MB = 13 * 1024 * 1024 / 1e6;
  const picked = app.startHostCall('pickFolder', { defaultPath: path.dirname(big) });
  await app.chooseFolderInDialog(big);
  if ((await picked).json !== big) throw new Error('the folder dialog did not answer the folder');
  const viaBridge = check(await timedFetches(app, 'ipc://localhost/readBytes',
    { method: 'POST', body: JSON.stringify({ path: file }) }, 5));
  const bridgeMs = median(viaBridge.map(([ms]) => ms));
  console.log(`13 MB through readBytes: median ${fmt(bridgeMs)} = ${(MB / (bridgeMs / 1000)).toFixed(1)} MB/s`);

  const viaAsset = check(await timedFetches(app, assetUrl(file), {}, 5));
  const assetMs = median(viaAsset.map(([ms]) => ms));
  console.log(`13 MB through an asset URL: median ${fmt(assetMs)} = ${(MB / (assetMs / 1000)).toFixed(1)} MB/s`);
} finally {
  await app.stop();
  for (const dir of [home, big, many]) removeDir(dir);
}
