// A tag file that starts with a byte-order mark cannot be read; the first save keeps its bytes
// beside it before it writes the new labels, never over an earlier copy with other bytes.
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { makeHome, makePhotoFolder, removeHome, startApp } from './harness.mjs';
import { clickTile, openFolder, release, waitForNotification } from './page.mjs';

let home;
let folder;
let app;

before(async () => {
  home = makeHome();
  folder = await makePhotoFolder({ 'a.jpg': { color: 'red' }, 'b.jpg': { color: 'blue' } });
  app = await startApp({ home });
  await app.waitForPage();
});

after(async () => {
  await app?.stop();
  removeHome(home);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function waitForFile(file, expected, timeout = 10000) {
  const deadline = Date.now() + timeout;
  let text;
  while (Date.now() < deadline) {
    try {
      text = readFileSync(file, 'utf8');
      if (text === expected) return;
    } catch {
      // not written yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(text, expected);
}

test('an unreadable tag file is kept as .pixlore.bak.1 beside an earlier copy before the first save replaces it', async () => {
  const old = Buffer.from('\ufeff{"files":[{"name":"a.jpg","tags":["by hand"]}]}', 'utf8');
  writeFileSync(path.join(folder, '.pixlore'), old);
  writeFileSync(path.join(folder, '.pixlore.bak'), 'an earlier copy');

  await openFolder(app, folder, 2);
  assert.deepEqual(readFileSync(path.join(folder, '.pixlore')), old, 'opening the folder wrote nothing');

  await clickTile(app, 'a.jpg');
  await release(app, '1');

  await waitForFile(path.join(folder, '.pixlore'), '{"files":[{"name":"a.jpg","tags":[],"color":"f44336"}]}');
  assert.deepEqual(readFileSync(path.join(folder, '.pixlore.bak.1')), old);
  assert.equal(readFileSync(path.join(folder, '.pixlore.bak'), 'utf8'), 'an earlier copy');
  await waitForNotification(app, 'is kept as .pixlore.bak.1');
});
