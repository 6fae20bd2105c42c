// The main window with a real folder: tiles, clicks with modifiers, key bindings writing the tag
// file, the filter menu and chips, saving the shown photos, and the not-found page.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, opendirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { makeHome, makePhotoFolder, makeTempDir, removeHome, startApp } from './harness.mjs';
import {
  buttonLabelled,
  chooseMenuRow,
  clickTile,
  colorsOf,
  filterChips,
  photosFooterText,
  gridColumns,
  menuRows,
  openFolder,
  readTagFile,
  release,
  removeFilterChip,
  selectedNames,
  tileNames,
  waitFor,
  waitForNotification,
  waitForMainWindow,
  waitForTagFile,
  dialogButton,
  waitForDialog,
  waitForNoDialog,
} from './page.mjs';

const NAMES = ['p1.jpg', 'p2.jpg', 'p3.jpg', 'p4.jpg', 'p5.jpg', 'p6.jpg'];
const RED = 'f44336';
const GREEN = '4caf50';

async function photoFolder() {
  const folder = await makePhotoFolder(Object.fromEntries(NAMES.map((name) => [name, { width: 40, height: 30 }])));
  writeFileSync(path.join(folder, 'notes.txt'), 'not a photo');
  return folder;
}

describe('the main window with an open folder', () => {
  let home;
  let app;
  let folder;
  let order; // the photo names in the grid's order, which is the folder listing's
  const at = (...positions) => positions.map((i) => order[i]);

  before(async () => {
    home = makeHome();
    folder = await photoFolder();
    app = await startApp({ home });
    await app.waitForPage();
    await waitForMainWindow(app);
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // Leaves exactly `names` selected, through plain and Ctrl clicks.
  async function selectOnly(...names) {
    await clickTile(app, names[0]);
    for (const name of names.slice(1)) await clickTile(app, name, ['ctrl']);
    if ((await selectedNames(app)).join() !== names.join()) {
      // A plain click on the only selected photo unselects it: click once more.
      await clickTile(app, names[0]);
      for (const name of names.slice(1)) await clickTile(app, name, ['ctrl']);
    }
    assert.deepEqual(await selectedNames(app), names);
  }

  test('opening a folder shows one tile per photo, the folder button and the counts', async () => {
    const header = await app.driver.executeScript('return document.querySelector(".q-header").innerText');
    assert.doesNotMatch(header, new RegExp(folder.toUpperCase().replace(/[/\\.]/g, '.')));
    await openFolder(app, folder, NAMES.length);
    order = await tileNames(app);
    assert.deepEqual([...order].sort(), NAMES);
    const folderButton = await app.driver.findElement(buttonLabelled(folder));
    assert.equal(await folderButton.getText(), folder.toUpperCase());
    assert.equal(await photosFooterText(app), 'Photos: total 6, showed 6');
    assert.equal(readTagFile(folder), null, 'the first folder of a run is not written at load');
  });

  test('clicks: plain selects one, Ctrl adds and removes, Shift and Ctrl+Shift do nothing', async () => {
    const cases = [
      { click: order[1], modifiers: [], selected: at(1) },
      { click: order[3], modifiers: ['ctrl'], selected: at(1, 3) },
      { click: order[4], modifiers: ['shift'], selected: at(1, 3) },
      { click: order[4], modifiers: ['ctrl', 'shift'], selected: at(1, 3) },
      { click: order[4], modifiers: ['alt'], selected: at(1, 3) },
      { click: order[1], modifiers: ['ctrl'], selected: at(3) },
      { click: order[0], modifiers: ['ctrl'], selected: at(0, 3) },
      { click: order[3], modifiers: [], selected: [] },
      { click: order[2], modifiers: [], selected: at(2) },
      { click: order[2], modifiers: [], selected: [] },
    ];
    for (const { click, modifiers, selected } of cases) {
      await clickTile(app, click, modifiers);
      assert.deepEqual(await selectedNames(app), selected, `after clicking ${click} with [${modifiers}]`);
    }
    // A selection change rewrites the folder's tag file (nothing labelled yet: an empty list).
    await waitForTagFile(folder, (doc) => doc !== null && doc.files.length === 0, 'written after the clicks');
  });

  test('a click on the extension label beside the picture does nothing', async () => {
    await selectOnly(order[0]);
    await app.driver.findElement(By.css(`.photo-tile[data-name="${order[1]}"] .photo-tile__ext`)).click();
    assert.deepEqual(await selectedNames(app), at(0));
  });

  test('arrow keys move the selection by one and by a row of four; Ctrl+A selects all', async () => {
    await selectOnly(order[1]);
    const steps = [
      { key: Key.ARROW_RIGHT, selected: at(2) },
      { key: Key.ARROW_LEFT, selected: at(1) },
      { key: Key.ARROW_DOWN, selected: at(5) },
      { key: Key.ARROW_DOWN, selected: at(5) },
      { key: Key.ARROW_UP, selected: at(1) },
      { key: Key.ARROW_UP, selected: at(0) },
      { key: Key.ARROW_UP, selected: at(0) },
      { key: Key.ARROW_RIGHT, modifiers: ['shift'], selected: at(1) },
      { key: Key.ARROW_RIGHT, modifiers: ['ctrl'], selected: at(1) },
      { key: 'a', modifiers: ['ctrl'], selected: order },
      { key: Key.ARROW_LEFT, selected: order },
      { key: Key.ARROW_DOWN, selected: at(5) },
      { key: 'a', modifiers: ['ctrl', 'shift'], selected: at(5) },
      { key: 'a', selected: at(5) },
    ];
    for (const { key, modifiers = [], selected } of steps) {
      await release(app, key, modifiers);
      assert.deepEqual(await selectedNames(app), selected, `after ${JSON.stringify(key)} with [${modifiers}]`);
    }
  });

  test('keys 1 to 5 toggle the palette colours on the selected photos and write the tag file', async () => {
    await selectOnly(order[0], order[2]);
    const presses = [
      { key: '1', colors: { [order[0]]: RED, [order[2]]: RED } },
      { key: '1', colors: {} },
      { key: '2', colors: { [order[0]]: 'ff9800', [order[2]]: 'ff9800' } },
      { key: '3', colors: { [order[0]]: 'ffeb3b', [order[2]]: 'ffeb3b' } },
      { key: '4', colors: { [order[0]]: 'cddc39', [order[2]]: 'cddc39' } },
      { key: '5', colors: { [order[0]]: GREEN, [order[2]]: GREEN } },
      { key: '5', modifiers: ['ctrl'], colors: { [order[0]]: GREEN, [order[2]]: GREEN } },
      { key: Key.NUMPAD1, colors: { [order[0]]: RED, [order[2]]: RED } },
    ];
    for (const { key, modifiers = [], colors } of presses) {
      await release(app, key, modifiers);
      const expected = JSON.stringify(colors);
      await waitForTagFile(folder, (doc) => JSON.stringify(colorsOf(doc)) === expected, `colours ${expected}`);
    }
    const dots = await app.driver.executeScript(
      'return [...document.querySelectorAll(".photo-tile")].filter((t) => t.querySelector(".photo-tile__dot")).map((t) => t.dataset.name)',
    );
    assert.deepEqual(dots, at(0, 2));
  });

  test('Ctrl+Z after Ctrl+A and "3" gives back the tag file byte for byte; Ctrl+Shift+Z and Ctrl+Y redo', async () => {
    // The first and third photos are red from the keys above, and the file is written.
    const file = path.join(folder, '.pixlore');
    const before = readFileSync(file);
    const backToBefore = async (what) => {
      const deadline = Date.now() + 5000;
      while (!readFileSync(file).equals(before) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      assert.equal(readFileSync(file).toString('utf8'), before.toString('utf8'), what);
      assert.ok(readFileSync(file).equals(before), what);
    };
    const yellow = JSON.stringify(Object.fromEntries(order.map((name) => [name, 'ffeb3b'])));
    const allYellow = (doc) => JSON.stringify(colorsOf(doc)) === yellow;

    await release(app, 'a', ['ctrl']);
    await release(app, '3');
    await waitForTagFile(folder, allYellow, 'every photo yellow');
    await release(app, 'z', ['ctrl']);
    await backToBefore('Ctrl+Z gives back the bytes from before "3"');
    await waitForNotification(app, 'Undone: colour of 6 photos');
    assert.deepEqual(await selectedNames(app), order, 'the undo changes no selection');
    const dots = await app.driver.executeScript(
      'return [...document.querySelectorAll(".photo-tile")].filter((t) => t.querySelector(".photo-tile__dot")).map((t) => t.dataset.name)',
    );
    assert.deepEqual(dots, at(0, 2), 'the tiles show the colours from before "3"');

    await release(app, 'z', ['ctrl', 'shift']);
    await waitForTagFile(folder, allYellow, 'yellow again after Ctrl+Shift+Z');
    await waitForNotification(app, 'Redone: colour of 6 photos');
    await release(app, 'z', ['ctrl']);
    await backToBefore('undone again');
    await release(app, 'y', ['ctrl']);
    await waitForTagFile(folder, allYellow, 'yellow again after Ctrl+Y');
    await release(app, 'z', ['ctrl']);
    await backToBefore('undone once more');
  });

  test('keys typed into the new-tag prompt do not reach the key bindings', async () => {
    // The first and third photos are red from the keys above.
    await selectOnly(order[0]);
    await app.driver.findElement(By.css('.tags-control__add')).click();
    // Type and click only once the prompt has run its opening transition and holds the focus.
    const card = await waitForDialog(app, 'Enter new tag');
    const input = await card.findElement(By.css('input'));
    await input.sendKeys('2', Key.ARROW_RIGHT, '3');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(colorsOf(readTagFile(folder)), { [order[0]]: RED, [order[2]]: RED });
    assert.deepEqual(await selectedNames(app), at(0));
    await (await dialogButton(card, 'Cancel')).click();
    await waitForNoDialog(app);
    await release(app, Key.ARROW_RIGHT);
    assert.deepEqual(await selectedNames(app), at(1), 'the bindings act again once the prompt is gone');
  });

  test('cancelling the folder picker changes nothing', async () => {
    await selectOnly(order[3]);
    await app.driver.findElement(buttonLabelled('Open photos')).click();
    await app.cancelFolderDialog();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual(await tileNames(app), order);
    assert.deepEqual(await selectedNames(app), at(3));
    await app.driver.findElement(buttonLabelled(folder));
  });

  test('the filter menu lists the labels in use; chosen rows become chips, removing a chip restores', async () => {
    // The first and third are red from the keys above; make the sixth green.
    await selectOnly(order[5]);
    await release(app, '5');
    await waitForTagFile(folder, (doc) => colorsOf(doc)[order[5]] === GREEN, 'the sixth green');

    const tagsButton = await app.driver.findElement(buttonLabelled('Tags'));
    await tagsButton.click();
    assert.deepEqual(await menuRows(app), [`#${GREEN}`, `#${RED}`, '---', 'No color tag']);
    await chooseMenuRow(app, `#${RED}`);
    assert.deepEqual(await tileNames(app), at(0, 2));
    assert.deepEqual(await filterChips(app), [`#${RED}`]);
    assert.equal(await photosFooterText(app), 'Photos: total 6, showed 2');

    await tagsButton.click();
    assert.deepEqual(await menuRows(app), [`#${GREEN}`, '---', 'No color tag']);
    await chooseMenuRow(app, 'No color tag');
    assert.deepEqual(await tileNames(app), at(0, 1, 2, 3, 4));
    assert.deepEqual(await filterChips(app), [`#${RED}`, 'No color']);

    await tagsButton.click();
    assert.deepEqual(await menuRows(app), [`#${GREEN}`]);
    await release(app, Key.ESCAPE);
    await waitFor(app, 'return document.querySelector(".q-menu") === null', 'the menu to close on Escape');

    // The chip body takes no clicks; its remove icon does.
    await app.driver.findElement(By.css('.filter-chips .q-chip .q-chip__content')).click();
    assert.deepEqual(await filterChips(app), [`#${RED}`, 'No color']);
    await removeFilterChip(app, 0);
    await waitFor(app, 'return document.querySelectorAll(".filter-chips .q-chip").length === 1', 'one chip left');
    assert.deepEqual(await filterChips(app), ['No color']);
    assert.deepEqual(await tileNames(app), at(1, 3, 4));
    await removeFilterChip(app, 0);
    await waitFor(app, 'return document.querySelectorAll(".photo-tile").length === 6', 'every tile back');
    assert.deepEqual(await filterChips(app), []);
  });

  test('"Save Files" copies the shown photos with their labels and says "Saving complete"', async () => {
    const target = makeTempDir('pixlore-save-');
    await app.driver.findElement(buttonLabelled('Tags')).click();
    await chooseMenuRow(app, `#${RED}`);
    assert.deepEqual(await tileNames(app), at(0, 2));

    try {
      await app.driver.findElement(buttonLabelled('Save Files')).click();
      await app.chooseFolderInDialog(target);
      await waitForNotification(app, 'Saving complete');
      assert.deepEqual(readdirSync(target).sort(), ['.pixlore', ...at(0, 2)].sort());
      assert.deepEqual(colorsOf(readTagFile(target)), { [order[0]]: RED, [order[2]]: RED });
    } finally {
      await removeFilterChip(app, 0);
      rmSync(target, { recursive: true, force: true });
    }
  });

  test('an unknown location shows the not-found page; "Go Home" returns with the folder still open', async () => {
    await app.driver.executeScript('location.hash = "#/nowhere"');
    await waitFor(app, 'return document.body.innerText.includes("Oops. Nothing here...")', 'the not-found page');
    // No key acts while the not-found page is shown.
    const before = JSON.stringify(readTagFile(folder));
    await release(app, '3');
    const home = await app.driver.findElement(buttonLabelled('Go Home'));
    assert.equal(await home.getText(), 'Go Home');
    await home.click();
    await waitFor(app, 'return location.hash === "#/" && document.querySelectorAll(".photo-tile").length === 6', 'the grid again');
    await app.driver.findElement(buttonLabelled(folder));
    assert.equal(JSON.stringify(readTagFile(folder)), before);
  });
});

describe('the column count', () => {
  test('the chosen column count shapes the grid and survives a restart', async () => {
    const home = makeHome();
    const folder = await makePhotoFolder({ 'a.png': {}, 'b.png': {}, 'c.png': {} });
    let app = await startApp({ home });
    try {
      await app.waitForPage();
      await openFolder(app, folder, 3);
      assert.equal(await gridColumns(app), 4);
      const menuButton = await app.driver.findElement(By.xpath("//button[.//i[normalize-space(.)='grid_view']]"));
      await menuButton.click();
      assert.deepEqual(await columnMenu(app), ['2', '3', '✓4', '5', '6', '7', '8']);
      await chooseMenuRow(app, '6');
      assert.equal(await gridColumns(app), 6);
      await app.stop();

      app = await startApp({ home });
      await app.waitForPage();
      await openFolder(app, folder, 3);
      await waitFor(app, 'return getComputedStyle(document.querySelector(".photos-grid")).gridTemplateColumns.split(" ").length === 6', 'six columns after the restart');
      await app.driver.findElement(By.xpath("//button[.//i[normalize-space(.)='grid_view']]")).click();
      assert.deepEqual(await columnMenu(app), ['2', '3', '4', '5', '✓6', '7', '8']);
    } finally {
      await app.stop();
      removeHome(home);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

// The column menu's rows, a check mark written as "✓" before the number.
function columnMenu(app) {
  return app.driver.executeScript(`
    return [...document.querySelectorAll('.q-menu .q-item')].map((row) =>
      (row.querySelector('.q-icon')?.textContent === 'check' ? '✓' : '') + row.querySelectorAll('.q-item__section')[1].innerText.trim());`);
}

describe('a newly selected tile scrolls itself into the photos pane', () => {
  test('the arrow keys bring the selected tile into view, down and back up', async () => {
    const home = makeHome();
    const names = Array.from({ length: 48 }, (_, i) => `s${String(i).padStart(2, '0')}.png`);
    const folder = await makePhotoFolder(Object.fromEntries(names.map((name) => [name, { width: 40, height: 40 }])));
    const app = await startApp({ home });
    const paneState = () =>
      app.driver.executeScript(`
        const pane = document.querySelector('.photos-block').parentElement;
        const tile = document.querySelector('.photo-tile--selected').getBoundingClientRect();
        const box = pane.getBoundingClientRect();
        return { scrollTop: pane.scrollTop, inView: tile.top >= box.top && tile.bottom <= box.bottom };`);
    // The scroll is smooth: read the pane once it has stopped moving (a loaded machine may take a while).
    const settledPaneState = async () => {
      let last = await paneState();
      for (const until = Date.now() + 10000; Date.now() < until; ) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        const now = await paneState();
        if (now.scrollTop === last.scrollTop && now.inView) return now;
        last = now;
      }
      return last;
    };
    try {
      await app.waitForPage();
      // More rows than the pane holds: the grid draws those near the view, so the order is the listing's.
      await waitForMainWindow(app);
      await app.driver.findElement(buttonLabelled('Open photos')).click();
      await app.chooseFolderInDialog(folder);
      await waitFor(app, 'return document.querySelector(".photos-block__count")?.innerText.includes("total 48")', 'the 48 photos');
      const dir = opendirSync(folder);
      const order = [];
      for (let entry = dir.readSync(); entry !== null; entry = dir.readSync()) order.push(entry.name);
      dir.closeSync();
      await clickTile(app, order[0]);
      assert.equal((await paneState()).scrollTop, 0);
      for (let i = 0; i < 10; i++) await release(app, Key.ARROW_DOWN);
      await waitFor(app, 'return document.querySelector(".photo-tile--selected").dataset.name === arguments[0]', 'the selection to move', 5000, order[40]);
      const down = await settledPaneState();
      assert.ok(down.scrollTop > 0 && down.inView, JSON.stringify(down));
      for (let i = 0; i < 10; i++) await release(app, Key.ARROW_UP);
      await settledPaneState();
      // Back on the first row: its top ends 52 px below the pane's top (under the toolbar's edge).
      const firstTop = await app.driver.executeScript(
        'return document.querySelector(".photo-tile").getBoundingClientRect().top - document.querySelector(".photos-block").getBoundingClientRect().top',
      );
      assert.deepEqual(await paneState(), { scrollTop: Math.round(firstTop) - 52, inView: true });
    } finally {
      await app.stop();
      removeHome(home);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('trouble with a folder\'s tag file', () => {
  let home;
  let app;
  const folders = [];
  before(async () => {
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  });

  test('a tag file that cannot be saved: the user is told once, naming the folder', async () => {
    const folder = await makePhotoFolder({ 'a.png': {}, 'b.png': {} });
    folders.push(folder);
    await openFolder(app, folder, 2);
    // A folder in the tag file's place makes every write of it fail, whoever runs the test.
    const blocker = path.join(folder, '.pixlore');
    mkdirSync(path.join(blocker, 'inside'), { recursive: true });
    await clickTile(app, 'a.png');
    const shown = await waitForNotification(app, `Labels could not be saved to ${folder}`);
    assert.match(shown, /bg-negative/);
    await clickTile(app, 'b.png');
    await release(app, '1');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const count = await app.driver.executeScript(
      'return [...document.querySelectorAll(".q-notification")].filter((n) => n.innerText.includes("could not be saved")).length',
    );
    assert.equal(count, 1, 'later failures in a row add no further notice');
    assert.ok(existsSync(path.join(blocker, 'inside')));
  });

  test('an unreadable tag file: a warning names the folder and the copy kept', async () => {
    const folder = await makePhotoFolder({ 'c.png': {} });
    folders.push(folder);
    writeFileSync(path.join(folder, '.pixlore'), '{ not json');
    await openFolder(app, folder, 1);
    const shown = await waitForNotification(app, `The labels file of ${folder} could not be read.`);
    assert.match(shown, /bg-warning/);
    // The copy is made by the first save, and its notice names the file written.
    await clickTile(app, 'c.png');
    await waitForNotification(app, `The earlier labels file of ${folder} is kept as .pixlore.bak`);
  });
});
