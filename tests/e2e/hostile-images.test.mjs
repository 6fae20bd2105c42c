// A folder of hostile images through the real window: files that lie about their size or
// their type, or are cut short, beside ordinary photos. The program stays up and answers, the
// ordinary photos draw, and the memory of all its processes stays under 1 GB.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { makeHome, makeTempDir, removeDir, startApp } from './harness.mjs';
import { makeHostileImages } from './hostile-images.mjs';
import { clickTile, openFolder, selectedNames, waitFor } from './page.mjs';

const MEMORY_LIMIT_MIB = 1024;

describe('a folder of hostile images', () => {
  let home;
  let folder;
  let app;
  let names;
  before(async () => {
    folder = makeTempDir('pixlore-hostile-');
    names = await makeHostileImages(folder);
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
    await openFolder(app, folder, names.ordinary.length + names.hostile.length);
  });
  after(async () => {
    await app?.stop();
    if (home) removeDir(home);
    if (folder) removeDir(folder);
  });

  const shows = () =>
    app.driver.executeScript(
      `return Object.fromEntries([...document.querySelectorAll('.photo-tile')].map((tile) =>
         [tile.dataset.name, tile.querySelector('.photo-tile-picture')?.dataset.shows]))`,
    );

  test('every ordinary photo draws and every tile settles', async () => {
    await waitFor(
      app,
      `const [ordinary, all] = arguments;
       const tiles = Object.fromEntries([...document.querySelectorAll('.photo-tile')].map((tile) =>
         [tile.dataset.name, tile.querySelector('.photo-tile-picture')?.dataset.shows]));
       return ordinary.every((name) => tiles[name] === 'full' || tiles[name] === 'quick') &&
         all.every((name) => tiles[name] !== 'none');`,
      'the ordinary photos drawn and every tile settled',
      60000,
      names.ordinary,
      [...names.ordinary, ...names.hostile],
    );
    const tiles = await shows();
    // Refused without a decode: no picture, and the file is not handed to the web view either.
    for (const name of ['progressive-65500.jpg', 'huge-20000.png', 'targa.png', 'empty.png', 'empty.jpg', 'png-named.gif']) {
      assert.equal(tiles[name], 'failed', `${name}: ${JSON.stringify(tiles)}`);
    }
    // Its oversized EXIF thumbnail is skipped: the photo itself is decoded.
    assert.equal(tiles['exif-thumbnail-65500.jpg'], 'full', JSON.stringify(tiles));
  });

  test('the program stays up and answers', async () => {
    const version = await app.hostCall('getVersion');
    assert.equal(version.status, 200);
    await clickTile(app, 'ordinary.jpg');
    await waitFor(app, 'return document.querySelector(".photo-tile--selected")?.dataset.name === "ordinary.jpg"', 'the click selected the tile');
    assert.deepEqual(await selectedNames(app), ['ordinary.jpg']);
    // The preview is handed files as they are: the huge ones are refused there too.
    for (const name of ['huge-20000.png', 'png-named.gif', 'progressive-65500.jpg']) {
      // A tile without a picture: clicked on its square.
      await app.driver.findElement(By.css(`.photo-tile[data-name="${name}"]`)).click();
      await waitFor(app, 'return document.querySelector(".photo-tile--selected")?.dataset.name === arguments[0]', `${name} selected`, 10000, name);
    }
    await new Promise((resolve) => setTimeout(resolve, 2000)); // what the preview would decode
    assert.equal((await app.hostCall('getVersion')).status, 200);
  });

  test(`all its processes stayed under ${MEMORY_LIMIT_MIB} MiB`, () => {
    const { rss, peak } = app.memory();
    assert.ok(rss > 0, 'no process of the program was found');
    // Each process's own peak, added up: at least as high as any moment's total.
    assert.ok(peak < MEMORY_LIMIT_MIB, `peaks add up to ${peak.toFixed(0)} MiB (now ${rss.toFixed(0)} MiB)`);
  });
});
