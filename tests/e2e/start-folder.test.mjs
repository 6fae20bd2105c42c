// "pixlore FOLDER": the folder opens at start as if picked; anything else is told and the
// program starts empty.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { makePhotoFolder, removeHome, startApp } from './harness.mjs';
import { notifications, tileNames, waitFor, waitForMainWindow, waitForNotification } from './page.mjs';

let folder;

before(async () => {
  folder = await makePhotoFolder({ 'a.jpg': { color: 'red' }, 'b.png': { color: 'green' } });
});

after(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function withApp(args, run) {
  const app = await startApp({ args });
  try {
    await app.waitForPage();
    await waitForMainWindow(app);
    await run(app);
  } finally {
    await app.stop();
    removeHome(app.home);
  }
}

test('a folder on the command line opens at start, its pictures shown', async () => {
  await withApp([folder], async (app) => {
    await waitFor(app, 'return document.querySelectorAll(".photo-tile").length === 2', 'the two tiles');
    assert.deepEqual(await tileNames(app), ['a.jpg', 'b.png']);
    // Granted as if picked: the pictures come through local-file URLs.
    await waitFor(
      app,
      'return [...document.querySelectorAll(".photo-tile__picture")].every((p) => p.dataset.shows !== "none")',
      'both pictures',
    );
    const header = await app.driver.executeScript('return document.querySelector(".q-header").textContent');
    assert.ok(header.includes(folder), `the header names ${folder}: ${header}`);
  });
});

for (const [what, name, problem] of [
  ['a file', () => path.join(folder, 'a.jpg'), 'it is not a folder'],
  ['a missing path', () => path.join(folder, 'missing'), 'it does not exist'],
]) {
  test(`${what} on the command line is told, and the program starts empty`, async () => {
    await withApp([name()], async (app) => {
      await waitForNotification(app, `Cannot open "${name()}": ${problem}.`);
      const [shown] = await notifications(app);
      assert.equal(shown.negative, true);
      assert.equal(await app.driver.executeScript('return document.querySelectorAll(".photo-tile").length'), 0);
    });
  });
}
