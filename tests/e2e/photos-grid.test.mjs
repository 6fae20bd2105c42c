// The grid on folders larger than the pane: only rows near the view exist, yet every row is
// reachable, clicks and keys select as before, a newly selected photo is brought into view and the
// footer counts every photo. Also the tiles' pictures: a tile that grew while loading loads again,
// and a picture that can't be drawn leaves a placeholder that takes clicks.
import assert from 'node:assert/strict';
import { linkSync, mkdirSync, opendirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { makeHome, makeImage, makeTempDir, removeHome, startApp } from './harness.mjs';
import {
  buttonLabelled,
  chooseMenuRow,
  clickTile,
  photosFooterText,
  release,
  selectedNames,
  waitFor,
  waitForMainWindow,
} from './page.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `count` photos named <prefix>000.png ...: one small picture under many names. `names` in the
// grid's order, which is the folder listing's.
async function manyPhotos(count, prefix = 'g') {
  const folder = makeTempDir('pixlore-grid-');
  const source = path.join(folder, '.source.png');
  await makeImage(source, { width: 48, height: 36, color: 'seagreen' });
  for (let i = 0; i < count; i++) linkSync(source, path.join(folder, `${prefix}${String(i).padStart(3, '0')}.png`));
  rmSync(source);
  return { folder, names: listing(folder) };
}

// The file system's own order, as the program lists it (readdirSync sorts).
function listing(folder) {
  const dir = opendirSync(folder);
  const names = [];
  for (let entry = dir.readSync(); entry !== null; entry = dir.readSync()) names.push(entry.name);
  dir.closeSync();
  return names;
}

const selectedIs = (name) => `return document.querySelector(".photo-tile--selected")?.dataset.name === ${JSON.stringify(name)}`;

async function pickFolder(app, folder, count) {
  await app.driver.findElement(buttonLabelled('Open photos')).click();
  await app.chooseFolderInDialog(folder);
  await waitFor(app, 'return document.querySelector(".photos-block__count")?.innerText.includes("total " + arguments[0])', `${count} photos`, 15000, count);
}

// The pane, the tiles that exist and those whose box meets the pane's visible part.
const GRID_STATE = `
  const pane = document.querySelector('.photos-block').parentElement;
  const box = pane.getBoundingClientRect();
  const tiles = [...document.querySelectorAll('.photo-tile')];
  const inView = tiles.filter((t) => { const r = t.getBoundingClientRect(); return r.bottom > box.top && r.top < box.bottom; });
  const selected = document.querySelector('.photo-tile--selected');
  const s = selected?.getBoundingClientRect();
  return {
    scrollTop: pane.scrollTop,
    scrollHeight: pane.scrollHeight,
    clientHeight: pane.clientHeight,
    tiles: tiles.map((t) => t.dataset.name),
    inView: inView.map((t) => t.dataset.name),
    selectedInView: s ? s.top >= box.top && s.bottom <= box.bottom : null,
  };`;
const gridState = (app) => app.driver.executeScript(GRID_STATE);

// The pane scrolls smoothly: its state once the selected tile is in view and the scroll has stopped
// (a loaded machine may take a while).
async function settledGridState(app) {
  let last = await gridState(app);
  for (const until = Date.now() + 10000; Date.now() < until; ) {
    await sleep(250);
    const now = await gridState(app);
    if (now.scrollTop === last.scrollTop && now.selectedInView) return now;
    last = now;
  }
  return last;
}

async function scrollPane(app, where) {
  await app.driver.executeScript(
    `const pane = document.querySelector('.photos-block').parentElement;
     pane.scrollTop = arguments[0] === 'end' ? pane.scrollHeight : arguments[0];`,
    where,
  );
  await app.driver.executeAsyncScript('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
}

describe('the windowed grid on a folder of 400 photos', () => {
  let home;
  let app;
  let big;
  let other;
  before(async () => {
    big = await manyPhotos(400);
    other = await manyPhotos(400, 'h');
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
    await waitForMainWindow(app);
    await pickFolder(app, big.folder, 400);
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    for (const made of [big, other]) if (made) rmSync(made.folder, { recursive: true, force: true });
  });

  test('only rows near the view exist; the pane scrolls over all 100 rows; the footer counts all', async () => {
    const state = await waitFor(app, `${GRID_STATE.replace('return {', 'const r = {')} return r.tiles.length > 0 && r;`, 'the first tiles');
    assert.ok(state.tiles.length < 400 && state.tiles.length >= state.inView.length, JSON.stringify(state));
    assert.deepEqual(state.tiles, big.names.slice(0, state.tiles.length), 'the grid shows the listing from its start');
    const tile = await app.driver.executeScript('return document.querySelector(".photo-tile").getBoundingClientRect().height');
    // 100 rows of square tiles 4 px apart, below the toolbar.
    assert.ok(state.scrollHeight >= 100 * (tile + 4) - 4, `${state.scrollHeight} for tiles of ${tile}`);
    assert.ok(state.scrollHeight < 100 * (tile + 4) + 300, `${state.scrollHeight} for tiles of ${tile}`);
    assert.equal(await photosFooterText(app), 'Photos: total 400, showed 400');
  });

  test('scrolled to the end, the last rows exist and a click there selects and previews', async () => {
    const at = (i) => big.names[i];
    await scrollPane(app, 'end');
    const state = await gridState(app);
    assert.ok(state.inView.includes(at(399)), JSON.stringify(state.inView));
    assert.ok(!state.tiles.includes(at(0)));
    await clickTile(app, at(397));
    assert.deepEqual(await selectedNames(app), [at(397)]);
    await clickTile(app, at(390), ['ctrl']);
    assert.deepEqual(await selectedNames(app), [at(390), at(397)]);
    await clickTile(app, at(399), ['shift']);
    assert.deepEqual(await selectedNames(app), [at(390), at(397)]);
  });

  test('after a jump over many screens, rows above and below the view are drawn again', async () => {
    await scrollPane(app, 0);
    const { scrollHeight } = await gridState(app);
    await scrollPane(app, Math.round(scrollHeight / 2));
    const around = await waitFor(
      app,
      `const pane = document.querySelector('.photos-block').parentElement;
       const box = pane.getBoundingClientRect();
       const tiles = [...document.querySelectorAll('.photo-tile')].map((t) => t.getBoundingClientRect());
       const above = tiles.filter((r) => r.bottom <= box.top).length;
       const below = tiles.filter((r) => r.top >= box.bottom).length;
       return above > 0 && below > 0 && { above, below, inView: tiles.length - above - below };`,
      'the margin around the view',
      10000,
    );
    assert.ok(around.inView > 0, JSON.stringify(around));
  });

  test('a key that selects a photo far from the view brings it into view', async () => {
    const at = (i) => big.names[i];
    await scrollPane(app, 0);
    await clickTile(app, at(2));
    await scrollPane(app, 'end');
    assert.ok(!(await gridState(app)).tiles.includes(at(3)));
    await release(app, Key.ARROW_RIGHT);
    await waitFor(app, selectedIs(at(3)), `${at(3)} to be drawn selected`, 10000);
    const back = await settledGridState(app);
    assert.equal(back.selectedInView, true, JSON.stringify(back));
    // Down by rows, past the bottom of the view: each new row is brought in as it is reached.
    for (let i = 0; i < 12; i++) await release(app, Key.ARROW_DOWN);
    await waitFor(app, selectedIs(at(51)), `${at(51)} selected`, 10000);
    const down = await settledGridState(app);
    assert.ok(down.scrollTop > 0 && down.selectedInView, JSON.stringify(down));
    assert.deepEqual(await selectedNames(app), [at(51)]);
  });

  test('Ctrl+A selects every photo, drawn or not; the footer still counts them all', async () => {
    await release(app, 'a', ['ctrl']);
    const allSelected = 'const t = [...document.querySelectorAll(".photo-tile")]; return t.length > 0 && t.every((x) => x.classList.contains("photo-tile--selected"))';
    await app.driver.wait(async () => (await gridState(app)).inView.includes(big.names[399]), 10000, 'the last photo brought into view');
    await waitFor(app, allSelected, 'the tiles at the end drawn selected');
    await scrollPane(app, 0);
    await waitFor(app, allSelected, 'the tiles at the top drawn selected');
    assert.equal(await photosFooterText(app), 'Photos: total 400, showed 400');
  });

  test('another folder of as many photos: every row of it is reachable', async () => {
    const at = (i) => other.names[i];
    await scrollPane(app, 0);
    await pickFolder(app, other.folder, 400);
    await waitFor(app, 'return document.querySelector(".photo-tile")?.dataset.name === arguments[0]', 'the new folder\'s tiles', 10000, at(0));
    await scrollPane(app, 'end');
    const state = await gridState(app);
    assert.ok(state.inView.includes(at(399)), JSON.stringify(state.inView));
    assert.equal(await photosFooterText(app), 'Photos: total 400, showed 400');
    // The last photos' tiles exist, so the keys reach them with the pane following.
    await clickTile(app, at(396));
    await release(app, Key.ARROW_RIGHT);
    await release(app, Key.ARROW_RIGHT);
    await waitFor(app, selectedIs(at(398)), `${at(398)} selected`);
  });
});

describe('tile pictures', () => {
  let home;
  let app;
  let folder;
  before(async () => {
    folder = makeTempDir('pixlore-pictures-');
    await makeImage(path.join(folder, 'big.jpg'), { width: 1600, height: 1200, color: 'orange' });
    mkdirSync(path.join(folder, 'album.jpg'));
    writeFileSync(path.join(folder, 'broken.jpg'), 'these are no JPEG bytes');
    writeFileSync(path.join(folder, 'broken.png'), Buffer.from('89504e470d0a1a0a0000', 'hex'));
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
    await waitForMainWindow(app);
    // Decoded pictures are held back until the test lets them through, so a tile can grow mid-load.
    await app.driver.executeScript(`
      window.__held = [];
      window.__sizes = [];
      const fetchBefore = window.fetch;
      window.fetch = function (input, init) {
        const url = String(input);
        if (url.startsWith('thumb:') && url.includes('stage=2') && url.includes('big.jpg')) {
          window.__sizes.push(Number(/size=(\\d+)/.exec(url)[1]));
          if (!window.__release) return new Promise((resolve) => window.__held.push(() => resolve(fetchBefore.call(this, input, init))));
        }
        return fetchBefore.call(this, input, init);
      };`);
    await pickFolder(app, folder, 4);
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('a tile that grew while its picture loaded loads it again at its new size', async () => {
    await waitFor(app, 'return window.__held.length === 1', 'the decoded picture to be asked for');
    const small = await app.driver.executeScript('return window.__sizes[0]');
    await app.driver.findElement(By.xpath("//button[.//i[normalize-space(.)='grid_view']]")).click();
    await chooseMenuRow(app, '2');
    await sleep(1000); // the tile has taken its new size while the load still waits
    await app.driver.executeScript('window.__release = true; window.__held.forEach((go) => go());');
    // The picture finally shown covers the grown tile: at least its width in device pixels.
    const shown = await waitFor(
      app,
      `const img = document.querySelector('.photo-tile[data-name="big.jpg"] img:not(.photo-tile-picture__image--waiting)');
       const square = document.querySelector('.photo-tile[data-name="big.jpg"] .photo-tile__square');
       const needed = Math.min(1600, Math.ceil(square.clientWidth * devicePixelRatio));
       return img && img.naturalWidth >= needed && { natural: img.naturalWidth, needed, sizes: window.__sizes };`,
      'a picture as wide as the grown tile',
      10000,
    ).catch((error) => error);
    const sizes = await app.driver.executeScript('return window.__sizes');
    assert.ok(!(shown instanceof Error), `asked for ${JSON.stringify(sizes)} after ${small}: ${shown.message}`);
    assert.ok(Math.max(...sizes) > small, JSON.stringify(sizes));
  });

  test('a folder named like a photo and undecodable files show a placeholder filling the square', async () => {
    for (const name of ['album.jpg', 'broken.jpg', 'broken.png']) {
      const box = await waitFor(
        app,
        `const tile = document.querySelector('.photo-tile[data-name="' + arguments[0] + '"]');
         const picture = tile.querySelector('.photo-tile-picture');
         if (picture.dataset.shows !== 'failed' || !picture.querySelector('.photo-tile-picture__placeholder')) return false;
         const p = picture.getBoundingClientRect();
         const square = tile.querySelector('.photo-tile__square').getBoundingClientRect();
         return { width: p.width, height: p.height, square: square.width, images: tile.querySelectorAll('img').length };`,
        `the placeholder of ${name}`,
        10000,
        name,
      );
      assert.equal(box.images, 0, name);
      assert.ok(Math.abs(box.width - box.square) < 1 && Math.abs(box.height - box.square) < 1, `${name}: ${JSON.stringify(box)}`);
    }
  });

  test('a click anywhere on a placeholder selects its photo like a click on a picture', async () => {
    for (const name of ['album.jpg', 'broken.jpg']) {
      const picture = await app.driver.findElement(By.css(`.photo-tile[data-name="${name}"] .photo-tile__picture`));
      // Off centre, towards the top-left corner: away from the extension label.
      await app.driver.actions().move({ origin: picture, x: -30, y: -30 }).click().perform();
      assert.deepEqual(await selectedNames(app), [name]);
    }
    const picture = await app.driver.findElement(By.css('.photo-tile[data-name="broken.png"] .photo-tile__picture'));
    await app.driver.actions().keyDown(Key.CONTROL).move({ origin: picture, x: 20, y: -20 }).click().keyUp(Key.CONTROL).perform();
    assert.deepEqual((await selectedNames(app)).sort(), ['broken.jpg', 'broken.png']);
  });
});
