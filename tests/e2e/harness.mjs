// End-to-end harness: drives the real Pixlore window (test build) through WebKitWebDriver.
//
//   const home = makeHome();                 // temp HOME + XDG folders; pass it again to keep data
//   const app = await startApp({ home });    // own Xvfb display, own WebKitWebDriver port, the app
//   await app.waitForPage();                 // the page has loaded on pixlore://localhost/
//   app.driver                               // selenium-webdriver WebDriver of the window
//   await app.hostCall('getVersion', {})     // POST ipc://localhost/<command> from the page
//                                            //   → { status, contentType, json, text }
//   const picked = app.startHostCall('pickFolder', { defaultPath }); // starts it, answer later
//   await app.chooseFolderInDialog(folder);  // types `folder` into the real GTK folder dialog
//   await app.cancelFolderDialog();          // closes that dialog with Escape
//   await picked                             // → { status, json: folder, ... }
//   app.output()                             // the app's stdout + stderr so far (page console,
//                                            //   "pixlore-test: page loaded <ms>" per load)
//   app.env, app.display                     // its DISPLAY and home variables (for xdotool)
//   app.memory()                             // MiB of the program and every process below it:
//                                            //   { rss: now, peak: the sum of each one's peak }
//   await app.stop();                        // quits the session, kills every process by PID;
//                                            //   then fails if the page's policy refused anything
//                                            //   (the web view logs each refusal), unless the test
//                                            //   set app.allowPolicyViolations = true
//   removeHome(home)                         // or removeDir(dir) for any temp folder
//
//   const screen = await startDisplay();     // a bare Xvfb display → { display, stop() }
//   homeEnv(home), killTree(pid)             // for starting the program without WebDriver
//
//   makeTempDir(prefix), makeImage(path, { width, height, color }),
//   makePhotoFolder({ 'a.jpg': { width: 64, height: 48, color: 'red' }, ... }) → folder path
//   assetUrl(path) → the page's local-file URL of an absolute path
//
// PIXLORE_BINARY names the test build (built with PIXLORE_AUTOMATION=ON). Everything runs on
// a free display, a free port and in temporary folders, so several runs can share a machine.
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Builder } from 'selenium-webdriver';

// The program's identity, from the file its build reads.
export const IDENTITY = JSON.parse(readFileSync(new URL('../../identity.json', import.meta.url), 'utf8'));
export const APP_NAME = IDENTITY.name;
export const PAGE_ORIGIN = `${IDENTITY.pageScheme}://localhost`;
export const FOLDER_DIALOG_TITLE = 'Open Folder';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A timer that doesn't keep the test process alive.
const idle = (ms) => new Promise((resolve) => setTimeout(resolve, ms).unref());

export function makeTempDir(prefix = 'pixlore-e2e-') {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

// A home folder with its own XDG data, cache, config and runtime folders.
export function makeHome() {
  const home = makeTempDir('pixlore-home-');
  for (const dir of ['data', 'cache', 'config', 'run']) mkdirSync(path.join(home, dir));
  return home;
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}
export const removeHome = removeDir;

export function homeEnv(home) {
  return {
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    NO_AT_BRIDGE: '1',
  };
}

function run(command, args, { env, timeout = 15000 } = {}) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { env, timeout }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${command} ${args.join(' ')}: ${error.message} ${stderr}`));
      else resolve(stdout);
    });
  });
}

export function makeImage(file, { width = 64, height = 48, color = 'steelblue' } = {}) {
  return run('convert', ['-size', `${width}x${height}`, `xc:${color}`, file]);
}

// A temporary folder holding the named images; returns its path.
export async function makePhotoFolder(images, prefix = 'pixlore-photos-') {
  const dir = makeTempDir(prefix);
  for (const [name, options] of Object.entries(images)) {
    await makeImage(path.join(dir, name), options);
  }
  return dir;
}

export function assetUrl(file) {
  return `asset://localhost/${encodeURIComponent(file)}`;
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and writes its number to the given descriptor.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not report a display')), 10000);
    xvfb.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return { process: xvfb, display };
}

export async function startDisplay() {
  const xvfb = await startXvfb();
  return { display: xvfb.display, stop: () => kill(xvfb.process.pid) };
}

// Kills `pid` and every process below it, by PID.
export function killTree(pid) {
  for (const child of descendants(pid)) kill(child);
  kill(pid);
}

// Every process below `pid`, found through /proc (children first).
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  const found = [];
  const walk = (parent) => {
    for (const child of children.get(parent) ?? []) {
      walk(child);
      found.push(child);
    }
  };
  walk(pid);
  return found;
}

function kill(pid, signal = 'SIGKILL') {
  try {
    process.kill(pid, signal);
  } catch {
    // already gone
  }
}

async function waitForPort(port, child, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(50);
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

async function startDriverServer(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      await waitForPort(port, child);
      // A driver that lost the port to another program exits; make sure the answer was ours.
      await sleep(100);
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
      return { child, port };
    } catch (error) {
      kill(child.pid);
      if (attempt >= 3) throw error;
    }
  }
}

// `args` follow the test build's own argument on the program's command line.
export async function startApp({ home = makeHome(), binary = process.env.PIXLORE_BINARY, args = [] } = {}) {
  if (!binary) throw new Error('PIXLORE_BINARY must name the test build of pixlore');
  const xvfb = await startXvfb();
  const env = { ...process.env, ...homeEnv(home), DISPLAY: xvfb.display };
  let output = '';
  let server;
  let driver;
  try {
    server = await startDriverServer(env);
    // The app inherits WebKitWebDriver's output: it carries the page's console.
    server.child.stdout.on('data', (chunk) => (output += chunk));
    server.child.stderr.on('data', (chunk) => (output += chunk));
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${server.port}`)
      .withCapabilities({
        browserName: APP_NAME,
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      })
      .build();
  } catch (error) {
    if (server) {
      for (const pid of descendants(server.child.pid)) kill(pid);
      kill(server.child.pid);
    }
    kill(xvfb.process.pid);
    throw error;
  }
  const app = {
    driver,
    home,
    display: xvfb.display,
    env,
    output: () => output,

    async waitForPage(timeout = 20000) {
      await driver.wait(
        () =>
          driver.executeScript(
            'return document.readyState === "complete" && location.href.startsWith(arguments[0])',
            `${PAGE_ORIGIN}/`,
          ),
        timeout,
        'the page did not load',
      );
    },

    // Starts a host call from the page and resolves with its answer.
    startHostCall(command, args = {}) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         fetch('ipc://localhost/' + arguments[0], { method: 'POST', body: JSON.stringify(arguments[1]) })
           .then(async (r) => {
             const contentType = r.headers.get('Content-Type') || '';
             const bytes = new Uint8Array(await r.arrayBuffer());
             const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
             let json;
             try { json = JSON.parse(text); } catch { json = undefined; }
             done({ status: r.status, contentType, text, json, size: bytes.length });
           })
           .catch((e) => done({ status: 0, error: String(e) }));`,
        command,
        args,
      );
    },

    hostCall(command, args = {}) {
      return app.startHostCall(command, args);
    },

    chooseFolderInDialog(folder, options) {
      return chooseFolderInDialog(env, folder, options);
    },

    cancelFolderDialog(options) {
      return cancelFolderDialog(env, options);
    },

    memory() {
      const field = (pid, name) => {
        try {
          const status = readFileSync(`/proc/${pid}/status`, 'utf8');
          return Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0) / 1024;
        } catch {
          return 0; // ended while we looked
        }
      };
      const isWebProcess = (pid) => {
        try {
          return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
        } catch {
          return false;
        }
      };
      const pids = descendants(server.child.pid);
      const sum = (some, name) => some.reduce((total, pid) => total + field(pid, name), 0);
      return { rss: sum(pids, 'VmRSS'), peak: sum(pids, 'VmHWM'), web: sum(pids.filter(isWebProcess), 'VmRSS') };
    },

    // Set by a test that makes the page break its policy on purpose.
    allowPolicyViolations: false,

    async stop() {
      const pids = [...descendants(server.child.pid), server.child.pid];
      try {
        await Promise.race([driver.quit(), idle(5000)]);
      } catch {
        // the app may be gone already
      }
      for (const pid of [...descendants(server.child.pid), ...pids]) kill(pid);
      kill(xvfb.process.pid);
      const refused = output.split('\n').filter((line) => /CONSOLE SECURITY ERROR .*Content Security Policy/.test(line));
      if (refused.length > 0 && !app.allowPolicyViolations) {
        throw new Error(`the page's policy refused what the page did:\n${refused.join('\n')}`);
      }
    },
  };
  return app;
}

async function waitUntilClosed(xdotool, title, timeout = 5000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const open = await xdotool('search', '--name', `^${title}$`).catch(() => '');
    if (!open.trim()) return true;
    await sleep(100);
  }
  return false;
}

async function focusDialog(xdotool, title) {
  const id = (await xdotool('search', '--sync', '--onlyvisible', '--limit', '1', '--name', `^${title}$`)).trim();
  await xdotool('windowfocus', '--sync', id);
}

export async function cancelFolderDialog(env, { title = FOLDER_DIALOG_TITLE } = {}) {
  const xdotool = (...args) => run('xdotool', args, { env, timeout: 20000 });
  await focusDialog(xdotool, title);
  await xdotool('key', 'Escape');
  if (!(await waitUntilClosed(xdotool, title))) throw new Error(`the "${title}" dialog stayed open`);
}

// Drives the real GTK folder dialog: find it, focus it, type the path into its location
// field and accept. Retries a few times; fails when the dialog never closes.
export async function chooseFolderInDialog(env, folder, { title = FOLDER_DIALOG_TITLE, attempts = 3 } = {}) {
  const xdotool = (...args) => run('xdotool', args, { env, timeout: 20000 });
  let lastError;
  for (let attempt = 1; attempt <= attempts; attempt++) {
    try {
      await focusDialog(xdotool, title);
      await xdotool('key', '--clearmodifiers', 'ctrl+l');
      await sleep(100);
      await xdotool('type', '--delay', '10', folder);
      await sleep(100);
      await xdotool('key', 'Delete');
      await xdotool('key', 'Return');
      if (await waitUntilClosed(xdotool, title)) return;
      lastError = new Error(`the "${title}" dialog stayed open`);
    } catch (error) {
      lastError = error;
    }
  }
  throw lastError;
}
