// The shell through its real window: the page under its policy, the host bridge, local files
// of a picked folder, and the web view's data across restarts.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  APP_NAME,
  IDENTITY,
  PAGE_ORIGIN,
  assetUrl,
  makeHome,
  makeImage,
  makePhotoFolder,
  makeTempDir,
  removeDir,
  removeHome,
  startApp,
} from './harness.mjs';

describe('the page in the window', () => {
  let home;
  let app;
  before(async () => {
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
  });

  test('the main window is titled "Pixlore" and opens at 800 x 600', async () => {
    const id = (await xdotool(app, 'search', '--sync', '--onlyvisible', '--limit', '1', '--name', `^${APP_NAME}$`)).trim();
    const geometry = await xdotool(app, 'getwindowgeometry', '--shell', id);
    assert.match(geometry, /^WIDTH=800$/m);
    assert.match(geometry, /^HEIGHT=600$/m);
  });

  test('the module scripts run: the page has mounted', async () => {
    await app.driver.wait(
      () => app.driver.executeScript('return document.querySelector("#q-app")?.childElementCount > 0'),
      10000,
      'the page never mounted',
    );
  });

  test('the entry page carries the policy, and inline script text is refused', async () => {
    const result = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const script = document.createElement('script');
      script.textContent = 'window.inlineScriptRan = true;';
      document.head.appendChild(script);
      fetch('/').then((r) => {
        setTimeout(() => done({
          policy: r.headers.get('Content-Security-Policy'),
          ran: window.inlineScriptRan === true,
          violations,
        }), 200);
      });`);
    assert.equal(result.ran, false);
    assert.match(result.policy, /(^|; )script-src 'self' 'sha256-[A-Za-z0-9+/=]+'/);
    assert.ok(result.violations.some((d) => d.startsWith('script-src')), JSON.stringify(result));
    app.allowPolicyViolations = true;
  });

  test('injected frames, plug-ins, <base> and form targets are refused', async () => {
    app.allowPolicyViolations = true;
    const cases = [
      { what: 'a frame of its own page', directive: 'frame-src', html: '<iframe src="/"></iframe>' },
      { what: 'a frame of a web page', directive: 'frame-src', html: '<iframe src="https://example.com/"></iframe>' },
      { what: 'a plug-in', directive: 'object-src', html: '<object data="/favicon.ico" type="image/x-icon"></object>' },
      { what: 'a <base>', directive: 'base-uri', html: '<base href="https://example.com/">' },
      { what: 'an inline event handler', directive: 'script-src', html: '<img src="data:," onerror="window.handlerRan = true">' },
      { what: 'an image from elsewhere', directive: 'img-src', html: '<img src="https://example.com/x.png">' },
    ];
    for (const { what, directive, html } of cases) {
      const result = await app.driver.executeAsyncScript(
        `const [html, done] = [arguments[0], arguments[arguments.length - 1]];
         const violations = [];
         const listen = (e) => violations.push(e.effectiveDirective);
         document.addEventListener('securitypolicyviolation', listen);
         const holder = document.createElement('div');
         holder.innerHTML = html;
         document.body.appendChild(holder);
         setTimeout(() => {
           document.removeEventListener('securitypolicyviolation', listen);
           const frame = holder.querySelector('iframe');
           let framed = null;
           try { framed = frame?.contentWindow?.location.href ?? null; } catch { framed = 'cross-origin'; }
           holder.remove();
           done({ violations, framed, baseURI: document.baseURI, handlerRan: window.handlerRan === true });
         }, 500);`,
        html,
      );
      assert.ok(result.violations.some((d) => d.startsWith(directive)), `${what}: ${JSON.stringify(result)}`);
      if (result.framed !== null) assert.match(result.framed, /^(about:blank|)$/, what);
      assert.match(result.baseURI, /^pixlore:\/\/localhost\//, what);
      assert.equal(result.handlerRan, false, what);
    }
    const submitted = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const violations = [];
       document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
       const form = document.createElement('form');
       form.action = 'https://example.com/';
       form.method = 'post';
       document.body.appendChild(form);
       form.submit();
       setTimeout(() => { form.remove(); done({ violations, href: location.href }); }, 500);`,
    );
    assert.ok(submitted.violations.includes('form-action'), JSON.stringify(submitted));
    assert.match(submitted.href, /^pixlore:\/\/localhost\//);
  });

  test('every embedded file answers fetch() with the content type of its kind', async () => {
    const answers = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const fontFaces = [...document.styleSheets].flatMap((sheet) =>
        [...sheet.cssRules].filter((rule) => rule instanceof CSSFontFaceRule).map((rule) => ({ sheet, rule })));
      const fontUrl = (ext) => {
        for (const { sheet, rule } of fontFaces) {
          const found = [...rule.style.getPropertyValue('src').matchAll(/url\\("?([^")]+)"?\\)/g)]
            .map((m) => m[1]).find((url) => url.split('?')[0].endsWith(ext));
          if (found) return new URL(found, sheet.href ?? location.href).href;
        }
        return null;
      };
      const urls = {
        script: document.querySelector('script[type="module"]').src,
        style: document.querySelector('link[rel="stylesheet"]').href,
        woff2: fontUrl('.woff2'),
        woff: fontUrl('.woff'),
        ico: new URL('/favicon.ico', location.href).href,
        png: new URL('/icons/favicon-32x32.png', location.href).href,
        mapImage: new URL('/img/tiled/marker-icon.png', location.href).href,
      };
      Promise.all(Object.entries(urls).map(async ([kind, url]) => {
        if (!url) return [kind, null];
        const r = await fetch(url);
        return [kind, { url, status: r.status, header: r.headers.get('Content-Type'), blob: (await r.blob()).type }];
      })).then((entries) => done(Object.fromEntries(entries)), (e) => done({ error: String(e) }));`);
    const expected = {
      script: 'text/javascript; charset=utf-8',
      style: 'text/css; charset=utf-8',
      woff2: 'font/woff2',
      woff: 'font/woff',
      ico: 'image/x-icon',
      png: 'image/png',
      mapImage: 'image/png',
    };
    for (const [kind, type] of Object.entries(expected)) {
      const answer = answers[kind];
      assert.ok(answer, `${kind}: no such file found on the page: ${JSON.stringify(answers)}`);
      assert.equal(answer.status, 200, answer.url);
      assert.equal(answer.header, type, answer.url);
      assert.equal(answer.blob, type.split(';')[0], answer.url);
    }
  });
});

describe('start-up', () => {
  test('without a display the program says that running failed and exits non-zero', async () => {
    const home = makeHome();
    try {
      const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: path.join(home, 'run'), DISPLAY: ':65000' };
      delete env.WAYLAND_DISPLAY;
      const result = await new Promise((resolve) => {
        execFile(process.env.PIXLORE_BINARY, [], { env, timeout: 20000 }, (error, stdout, stderr) =>
          resolve({ code: error?.code ?? 0, stderr }),
        );
      });
      assert.notEqual(result.code, 0);
      assert.match(result.stderr, new RegExp(`^${APP_NAME}: running the application failed: .+`, 'm'));
    } finally {
      removeHome(home);
    }
  });
});

describe('host calls, the folder dialog and local files', () => {
  let home;
  let app;
  let photos;
  let outside;
  before(async () => {
    home = makeHome();
    photos = await makePhotoFolder({
      'red.jpg': { width: 64, height: 48, color: 'red' },
      'blue.png': { width: 30, height: 20, color: 'blue' },
      'green.jpg': { width: 12, height: 12, color: 'green' },
    });
    mkdirSync(path.join(photos, 'sub'));
    await makeImage(path.join(photos, 'sub', 'nested.png'), { width: 8, height: 8 });
    outside = await makePhotoFolder({ 'secret.jpg': { width: 16, height: 16 } });
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    for (const dir of [home, photos, outside]) if (dir) removeDir(dir);
  });

  test('name and version queries round-trip; an unknown command answers an error naming it', async () => {
    const cases = [
      { command: 'getVersion', status: 200, json: IDENTITY.version },
      { command: 'getName', status: 200, json: APP_NAME },
    ];
    for (const { command, status, json } of cases) {
      const answer = await app.hostCall(command);
      assert.equal(answer.status, status, command);
      assert.deepEqual(answer.json, json, command);
    }
    const unknown = await app.hostCall('launchMissiles');
    assert.ok(unknown.status >= 400, JSON.stringify(unknown));
    assert.match(unknown.json.error, /launchMissiles/);
  });

  test('a cancelled folder dialog answers null and grants nothing', async () => {
    const picked = app.startHostCall('pickFolder', { defaultPath: path.dirname(photos) });
    await app.cancelFolderDialog();
    const answer = await picked;
    assert.equal(answer.status, 200);
    assert.equal(answer.json, null);
    assert.equal(await fetchStatus(app, assetUrl(path.join(photos, 'red.jpg'))), 403);
  });

  test('a picked folder answers its path, and its photos show and fetch by asset URL', async () => {
    const picked = app.startHostCall('pickFolder', { defaultPath: path.dirname(photos) });
    await app.chooseFolderInDialog(photos);
    const answer = await picked;
    assert.equal(answer.status, 200);
    assert.equal(answer.json, photos);

    const shown = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const img = new Image();
       img.onload = () => done([img.naturalWidth, img.naturalHeight]);
       img.onerror = () => done('failed');
       img.src = arguments[0];
       document.body.appendChild(img);`,
      assetUrl(path.join(photos, 'red.jpg')),
    );
    assert.deepEqual(shown, [64, 48]);

    const file = path.join(photos, 'blue.png');
    const fetched = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       fetch(arguments[0]).then(async (r) => {
         const digest = await crypto.subtle.digest('SHA-256', await r.arrayBuffer());
         done({ status: r.status, type: r.headers.get('Content-Type'),
                sha256: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('') });
       }).catch((e) => done({ error: String(e) }));`,
      assetUrl(file),
    );
    assert.deepEqual(fetched, {
      status: 200,
      type: 'image/png',
      sha256: createHash('sha256').update(readFileSync(file)).digest('hex'),
    });
  });

  test('local files outside the picked folder answer 403', async () => {
    const refused = [
      path.join(outside, 'secret.jpg'),
      `${photos}/../${path.basename(outside)}/secret.jpg`,
      path.join(photos, 'sub', 'nested.png'),
    ];
    for (const file of refused) {
      assert.equal(await fetchStatus(app, assetUrl(file)), 403, file);
    }
  });

  test('the view stays on its own page and opens no windows', async () => {
    const before = await app.driver.getAllWindowHandles();
    for (const target of ['https://example.com/', 'file:///etc/hostname']) {
      await app.driver.executeScript('location.href = arguments[0]', target);
      await app.driver.executeScript('window.open(arguments[0])', target);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.match(await app.driver.getCurrentUrl(), /^pixlore:\/\/localhost\//, target);
    }
    assert.deepEqual(await app.driver.getAllWindowHandles(), before);
  });

  test('a page other than the app’s own gets no host services and no local files', async () => {
    const target = path.join(photos, 'written-by-a-stranger.txt');
    await app.driver.get('about:blank');
    try {
      await app.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         fetch('ipc://localhost/writeText', { method: 'POST',
           body: JSON.stringify({ path: arguments[0], contents: 'x' }) }).then(() => done(), () => done());`,
        target,
      );
      assert.equal(existsSync(target), false);
      // An image sends no Origin header: only the check of the asking page stands in the way.
      // (A photo the app's page has shown may still come from the view's memory cache.)
      const shown = await app.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const img = new Image();
         img.onload = () => done('shown');
         img.onerror = () => done('refused');
         img.src = arguments[0];`,
        assetUrl(path.join(photos, 'green.jpg')),
      );
      assert.equal(shown, 'refused');
    } finally {
      await app.driver.get(`${PAGE_ORIGIN}/`);
      await app.waitForPage();
    }
  });
});

describe('opening a path with its default application', () => {
  let home;
  let app;
  let files;
  let photos;
  let marker;
  before(async () => {
    home = makeHome();
    files = makeTempDir('pixlore-open-');
    photos = path.join(files, 'photos');
    mkdirSync(photos);
    marker = path.join(files, 'opened-with');
    // A handler of our own for JPEG photos and folders: it writes the path it was given into a
    // marker file. Nothing handles archives, so a wrong choice would show as no marker at all.
    const applications = path.join(home, 'data', 'applications');
    mkdirSync(applications, { recursive: true });
    const opener = path.join(home, 'opener.sh');
    writeFileSync(opener, `#!/bin/sh\nprintf '%s' "$1" > '${marker}'\n`, { mode: 0o755 });
    writeFileSync(
      path.join(applications, 'pixlore-test-opener.desktop'),
      [
        '[Desktop Entry]',
        'Type=Application',
        'Name=Pixlore test opener',
        `Exec=${opener} %f`,
        'MimeType=image/jpeg;inode/directory;',
        '',
      ].join('\n'),
    );
    writeFileSync(
      path.join(home, 'config', 'mimeapps.list'),
      '[Default Applications]\nimage/jpeg=pixlore-test-opener.desktop\ninode/directory=pixlore-test-opener.desktop\n',
    );
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    for (const dir of [home, files]) if (dir) removeDir(dir);
  });

  async function openedPath() {
    const deadline = Date.now() + 10000;
    while (!existsSync(marker) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    const opened = readFileSync(marker, 'utf8');
    rmSync(marker);
    return opened;
  }

  test('hands a photo of the picked folder to the handler of its content, whatever its name holds', async () => {
    const photo = path.join(photos, 'über notes #1 %41?.jpg');
    await makeImage(photo);
    writeFileSync(path.join(photos, 'IMG_0042.jpg#.jar'), Buffer.from('504b0304140000000800', 'hex'));
    const outside = path.join(files, 'outside.jpg');
    await makeImage(outside);

    // Nothing is opened before the folder is picked.
    assert.equal((await app.hostCall('openWithDefaultApp', { path: photo })).status, 403);
    const picked = app.startHostCall('pickFolder', { defaultPath: files });
    await app.chooseFolderInDialog(photos);
    assert.equal((await picked).status, 200);

    const answer = await app.hostCall('openWithDefaultApp', { path: photo });
    assert.equal(answer.status, 200, JSON.stringify(answer));
    assert.equal(await openedPath(), photo);
    const folder = await app.hostCall('openWithDefaultApp', { path: photos });
    assert.equal(folder.status, 200, JSON.stringify(folder));
    assert.equal(await openedPath(), photos);

    for (const refused of [path.join(photos, 'IMG_0042.jpg#.jar'), outside, files, 'photos']) {
      const refusal = await app.hostCall('openWithDefaultApp', { path: refused });
      assert.equal(refusal.status, 403, `${refused}: ${JSON.stringify(refusal)}`);
      assert.match(refusal.json.error, /^openWithDefaultApp failed: /);
    }
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(existsSync(marker), false);
  });
});

describe('files dropped from another program', () => {
  let home;
  let app;
  let tools;
  let photos;
  before(async () => {
    home = makeHome();
    tools = makeTempDir('pixlore-drag-');
    photos = await makePhotoFolder({ 'dropped.jpg': {} });
    const source = path.join(path.dirname(new URL(import.meta.url).pathname), 'drag-source.cpp');
    const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).toString().trim().split(/\s+/);
    execFileSync('c++', ['-std=c++20', source, '-o', path.join(tools, 'drag-source'), ...flags]);
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    for (const dir of [home, tools, photos]) if (dir) removeDir(dir);
  });

  test('reach the page as a "pixlore-drop" event with their paths, and the view stays on the page', async () => {
    const file = path.join(photos, 'dropped.jpg');
    await app.driver.executeScript(
      'window.drops = []; window.addEventListener("pixlore-drop", (e) => window.drops.push(e.detail.paths));',
    );
    const source = spawn(path.join(tools, 'drag-source'), [file], { env: app.env, stdio: 'ignore' });
    try {
      await xdotool(app, 'search', '--sync', '--onlyvisible', '--name', '^drag source$');
      // The source window sits at (1000, 100), 200 px square; the app's window at the origin.
      await xdotool(app, 'mousemove', '1100', '200');
      await xdotool(app, 'mousedown', '1');
      for (let step = 0; step <= 20; step++) {
        await xdotool(app, 'mousemove', String(1100 - step * 35), String(200 + step * 5));
        await new Promise((resolve) => setTimeout(resolve, 30));
      }
      await xdotool(app, 'mouseup', '1');
      await app.driver.wait(
        () => app.driver.executeScript('return window.drops.length > 0'),
        10000,
        'no drop event reached the page',
      );
      assert.deepEqual(await app.driver.executeScript('return window.drops'), [[file]]);
      assert.match(await app.driver.getCurrentUrl(), /^pixlore:\/\/localhost\//);
    } finally {
      source.kill('SIGKILL');
    }
  });
});

describe('the web view’s data across restarts', () => {
  let home;
  let app;
  after(async () => {
    await app?.stop();
    if (home) removeHome(home);
  });

  test('a record put in IndexedDB is there after a restart with the same home', async () => {
    home = makeHome();
    const record = { columns: 6, note: 'kept' };
    app = await startApp({ home });
    await app.waitForPage();
    await app.driver.executeAsyncScript(idbScript('put'), record);
    await app.stop();

    app = await startApp({ home });
    await app.waitForPage();
    assert.deepEqual(await app.driver.executeAsyncScript(idbScript('get')), record);
    assert.ok(existsSync(path.join(home, 'data', IDENTITY.id)));
  });
});

// Opens the page's key-value database as the page does and puts or gets one probe record;
// calls back once the transaction has completed.
function idbScript(operation) {
  return `const done = arguments[arguments.length - 1];
    const value = arguments[0];
    const open = indexedDB.open('keyval-store');
    open.onupgradeneeded = () => open.result.createObjectStore('keyval');
    open.onerror = () => done('open failed');
    open.onsuccess = () => {
      const tx = open.result.transaction('keyval', '${operation === 'put' ? 'readwrite' : 'readonly'}');
      const store = tx.objectStore('keyval');
      const request = ${operation === 'put' ? "store.put(value, 'e2e-probe')" : "store.get('e2e-probe')"};
      tx.oncomplete = () => done(request.result === 'e2e-probe' ? null : request.result);
      tx.onerror = () => done('transaction failed');
    };`;
}

function xdotool(app, ...args) {
  return new Promise((resolve, reject) =>
    execFile('xdotool', args, { env: app.env, timeout: 20000 }, (error, stdout) =>
      error ? reject(error) : resolve(stdout),
    ),
  );
}

function fetchStatus(app, url) {
  return app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then((r) => done(r.status), (e) => done(String(e)));`,
    url,
  );
}
