// A folder made by someone else, holding links out of it: labelling it and saving its photos
// never reads, shows, copies or replaces a file outside it.
import assert from 'node:assert/strict';
import { existsSync, lstatSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { assetUrl, makeHome, makeImage, makePhotoFolder, makeTempDir, removeHome, startApp } from './harness.mjs';
import { buttonLabelled, clickTile, openFolder, release, waitFor } from './page.mjs';

let home;
let folder;
let outside;
let app;
let bashrc; // stands in for ~/.bashrc
let secret; // stands in for ~/.ssh/id_rsa
const BASHRC = '# the user\'s own shell settings\nalias ll="ls -l"\n';
const NOT_JSON = 'echo "taken over" # not a tag file\n';

before(async () => {
  home = makeHome();
  outside = makeTempDir('pixlore-outside-');
  bashrc = path.join(outside, '.bashrc');
  writeFileSync(bashrc, BASHRC);
  secret = path.join(outside, 'id_rsa.jpg');
  await makeImage(secret, { color: 'green' });
  folder = await makePhotoFolder({ 'a.jpg': { color: 'red' } });
  writeFileSync(path.join(folder, '.pixlore'), NOT_JSON);
  symlinkSync(path.relative(folder, bashrc), path.join(folder, '.pixlore.bak'));
  symlinkSync(bashrc, path.join(folder, '.pixlore.bak.1'));
  symlinkSync(path.relative(folder, secret), path.join(folder, 'IMG_1.jpg'));
  app = await startApp({ home });
  await app.waitForPage();
  await openFolder(app, folder, 2);
});

after(async () => {
  await app?.stop();
  removeHome(home);
  for (const dir of [folder, outside]) if (dir) rmSync(dir, { recursive: true, force: true });
});

function fetchStatus(url) {
  return app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then((r) => done(r.status), (e) => done(String(e)));`,
    url,
  );
}

test('a label click keeps the unreadable tag file beside it, never through a backup name linked outside', async () => {
  await clickTile(app, 'a.jpg');
  await release(app, '1');
  const tagFile = path.join(folder, '.pixlore');
  const deadline = Date.now() + 10000;
  // The click's own write (no labels yet) may land first: wait for the colour's.
  while (!readFileSync(tagFile, 'utf8').includes('"name":"a.jpg"') && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.match(readFileSync(tagFile, 'utf8'), /"name":"a\.jpg"/);
  // The names linked outside are taken: the copy goes to the next free one.
  assert.equal(readFileSync(path.join(folder, '.pixlore.bak.2'), 'utf8'), NOT_JSON);
  assert.ok(lstatSync(path.join(folder, '.pixlore.bak')).isSymbolicLink());
  assert.ok(lstatSync(path.join(folder, '.pixlore.bak.1')).isSymbolicLink());
  assert.equal(readFileSync(bashrc, 'utf8'), BASHRC);
});

test('the host refuses to write or copy through a link that leaves the folder, with a clear error', async () => {
  for (const name of ['.pixlore.bak', '.pixlore.bak.1']) {
    const target = path.join(folder, name);
    const copied = await app.hostCall('copyFileTo', { source: path.join(folder, '.pixlore.bak.2'), target });
    assert.equal(copied.status, 403, JSON.stringify(copied));
    assert.match(copied.json.error, /^copyFileTo failed: .*refused: a symbolic link that leads outside the granted folder$/);
    const written = await app.hostCall('writeText', { path: target, contents: NOT_JSON });
    assert.equal(written.status, 403, JSON.stringify(written));
    const read = await app.hostCall('readText', { path: target });
    assert.equal(read.status, 403, JSON.stringify(read));
  }
  const elsewhere = await app.hostCall('writeText', { path: bashrc, contents: NOT_JSON });
  assert.equal(elsewhere.status, 403, JSON.stringify(elsewhere));
  assert.match(elsewhere.json.error, /outside every folder opened in Pixlore/);
  assert.equal(readFileSync(bashrc, 'utf8'), BASHRC);
});

test('a photo linked to a file outside is neither served nor copied by "Save Files"', async () => {
  const linked = path.join(folder, 'IMG_1.jpg');
  assert.equal(await fetchStatus(assetUrl(linked)), 403);
  assert.equal(await fetchStatus(`thumb://localhost/${encodeURIComponent(linked)}?size=256`), 403);
  assert.equal((await app.hostCall('readBytes', { path: linked })).status, 403);
  assert.equal(await fetchStatus(assetUrl(path.join(folder, 'a.jpg'))), 200);

  const target = makeTempDir('pixlore-save-');
  try {
    // The notice of the kept tag file may still cover the toolbar.
    await waitFor(app, 'return document.querySelectorAll(".q-notification").length === 0', 'no notice', 20000);
    await app.driver.findElement(buttonLabelled('Save Files')).click();
    await app.chooseFolderInDialog(target);
    // The copies run from the last photo to the first and stop at the first failure.
    const deadline = Date.now() + 5000;
    while (!existsSync(path.join(target, 'a.jpg')) && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(!readdirSync(target).includes('IMG_1.jpg'), readdirSync(target).join(', '));
    assert.ok(!readdirSync(target).some((name) => name.includes('.tmp-')), readdirSync(target).join(', '));
  } finally {
    rmSync(target, { recursive: true, force: true });
  }
  assert.equal(readFileSync(bashrc, 'utf8'), BASHRC);
});
