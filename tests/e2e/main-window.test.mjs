// The main window with a real folder: tiles, clicks with modifiers, key bindings writing the tag
// file, the filter menu and chips, saving the shown photos, and the not-found page.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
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
  footerText,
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
  waitForTagFile,
} from './photosPage.mjs';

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

  before(async () => {
    home = makeHome();
    folder = await photoFolder();
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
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
    assert.deepEqual(await tileNames(app), NAMES);
    const folderButton = await app.driver.findElement(buttonLabelled(folder));
    assert.equal(await folderButton.getText(), folder.toUpperCase());
    assert.equal(await footerText(app), 'Photos: total 6, showed 6');
    assert.equal(readTagFile(folder), null, 'the first folder of a run is not written at load');
  });

  test('clicks: plain selects one, Ctrl adds and removes, Shift and Ctrl+Shift do nothing', async () => {
    const cases = [
      { click: 'p2.jpg', modifiers: [], selected: ['p2.jpg'] },
      { click: 'p4.jpg', modifiers: ['ctrl'], selected: ['p2.jpg', 'p4.jpg'] },
      { click: 'p5.jpg', modifiers: ['shift'], selected: ['p2.jpg', 'p4.jpg'] },
      { click: 'p5.jpg', modifiers: ['ctrl', 'shift'], selected: ['p2.jpg', 'p4.jpg'] },
      { click: 'p5.jpg', modifiers: ['alt'], selected: ['p2.jpg', 'p4.jpg'] },
      { click: 'p2.jpg', modifiers: ['ctrl'], selected: ['p4.jpg'] },
      { click: 'p1.jpg', modifiers: ['ctrl'], selected: ['p1.jpg', 'p4.jpg'] },
      { click: 'p4.jpg', modifiers: [], selected: [] },
      { click: 'p3.jpg', modifiers: [], selected: ['p3.jpg'] },
      { click: 'p3.jpg', modifiers: [], selected: [] },
    ];
    for (const { click, modifiers, selected } of cases) {
      await clickTile(app, click, modifiers);
      assert.deepEqual(await selectedNames(app), selected, `after clicking ${click} with [${modifiers}]`);
    }
    // A selection change rewrites the folder's tag file (nothing labelled yet: an empty list).
    await waitForTagFile(folder, (doc) => doc !== null && doc.files.length === 0, 'written after the clicks');
  });

  test('a click on the extension label beside the picture does nothing', async () => {
    await selectOnly('p1.jpg');
    await app.driver.findElement(By.css('.photo-tile[data-name="p2.jpg"] .photo-tile__ext')).click();
    assert.deepEqual(await selectedNames(app), ['p1.jpg']);
  });

  test('arrow keys move the selection by one and by a row of four; Ctrl+A selects all', async () => {
    await selectOnly('p2.jpg');
    const steps = [
      { key: Key.ARROW_RIGHT, selected: ['p3.jpg'] },
      { key: Key.ARROW_LEFT, selected: ['p2.jpg'] },
      { key: Key.ARROW_DOWN, selected: ['p6.jpg'] },
      { key: Key.ARROW_DOWN, selected: ['p6.jpg'] },
      { key: Key.ARROW_UP, selected: ['p2.jpg'] },
      { key: Key.ARROW_UP, selected: ['p1.jpg'] },
      { key: Key.ARROW_UP, selected: ['p1.jpg'] },
      { key: Key.ARROW_RIGHT, modifiers: ['shift'], selected: ['p2.jpg'] },
      { key: Key.ARROW_RIGHT, modifiers: ['ctrl'], selected: ['p2.jpg'] },
      { key: 'a', modifiers: ['ctrl'], selected: NAMES },
      { key: Key.ARROW_LEFT, selected: NAMES },
      { key: Key.ARROW_DOWN, selected: ['p6.jpg'] },
      { key: 'a', modifiers: ['ctrl', 'shift'], selected: ['p6.jpg'] },
      { key: 'a', selected: ['p6.jpg'] },
    ];
    for (const { key, modifiers = [], selected } of steps) {
      await release(app, key, modifiers);
      assert.deepEqual(await selectedNames(app), selected, `after ${JSON.stringify(key)} with [${modifiers}]`);
    }
  });

  test('keys 1 to 5 toggle the palette colours on the selected photos and write the tag file', async () => {
    await selectOnly('p1.jpg', 'p3.jpg');
    const presses = [
      { key: '1', colors: { 'p1.jpg': RED, 'p3.jpg': RED } },
      { key: '1', colors: {} },
      { key: '2', colors: { 'p1.jpg': 'ff9800', 'p3.jpg': 'ff9800' } },
      { key: '3', colors: { 'p1.jpg': 'ffeb3b', 'p3.jpg': 'ffeb3b' } },
      { key: '4', colors: { 'p1.jpg': 'cddc39', 'p3.jpg': 'cddc39' } },
      { key: '5', colors: { 'p1.jpg': GREEN, 'p3.jpg': GREEN } },
      { key: '5', modifiers: ['ctrl'], colors: { 'p1.jpg': GREEN, 'p3.jpg': GREEN } },
      { key: Key.NUMPAD1, colors: { 'p1.jpg': RED, 'p3.jpg': RED } },
    ];
    for (const { key, modifiers = [], colors } of presses) {
      await release(app, key, modifiers);
      const expected = JSON.stringify(colors);
      await waitForTagFile(folder, (doc) => JSON.stringify(colorsOf(doc)) === expected, `colours ${expected}`);
    }
    const dots = await app.driver.executeScript(
      'return [...document.querySelectorAll(".photo-tile")].filter((t) => t.querySelector(".photo-tile__dot")).map((t) => t.dataset.name)',
    );
    assert.deepEqual(dots, ['p1.jpg', 'p3.jpg']);
  });

  test('the filter menu lists the labels in use; chosen rows become chips, removing a chip restores', async () => {
    // p1 and p3 are red from the keys above; make p6 green.
    await selectOnly('p6.jpg');
    await release(app, '5');
    await waitForTagFile(folder, (doc) => colorsOf(doc)['p6.jpg'] === GREEN, 'p6 green');

    const tagsButton = await app.driver.findElement(buttonLabelled('Tags'));
    await tagsButton.click();
    assert.deepEqual(await menuRows(app), [`#${GREEN}`, `#${RED}`, '---', 'No color tag']);
    await chooseMenuRow(app, `#${RED}`);
    assert.deepEqual(await tileNames(app), ['p1.jpg', 'p3.jpg']);
    assert.deepEqual(await filterChips(app), [`#${RED}`]);
    assert.equal(await footerText(app), 'Photos: total 6, showed 2');

    await tagsButton.click();
    assert.deepEqual(await menuRows(app), [`#${GREEN}`, '---', 'No color tag']);
    await chooseMenuRow(app, 'No color tag');
    assert.deepEqual(await tileNames(app), ['p1.jpg', 'p2.jpg', 'p3.jpg', 'p4.jpg', 'p5.jpg']);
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
    assert.deepEqual(await tileNames(app), ['p2.jpg', 'p4.jpg', 'p5.jpg']);
    await removeFilterChip(app, 0);
    await waitFor(app, 'return document.querySelectorAll(".photo-tile").length === 6', 'every tile back');
    assert.deepEqual(await filterChips(app), []);
  });

  test('"Save Files" copies the shown photos with their labels and says "Saving complete"', async () => {
    const target = makeTempDir('pixlore-save-');
    await app.driver.findElement(buttonLabelled('Tags')).click();
    await chooseMenuRow(app, `#${RED}`);
    assert.deepEqual(await tileNames(app), ['p1.jpg', 'p3.jpg']);

    await app.driver.findElement(buttonLabelled('Save Files')).click();
    await app.chooseFolderInDialog(target);
    await waitForNotification(app, 'Saving complete');
    assert.deepEqual(readdirSync(target).sort(), ['.pixlore', 'p1.jpg', 'p3.jpg']);
    assert.deepEqual(colorsOf(readTagFile(target)), { 'p1.jpg': RED, 'p3.jpg': RED });
    await removeFilterChip(app, 0);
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
      const menuButton = await app.driver.findElement(By.xpath("//button[.//i[text()='grid_view']]"));
      await menuButton.click();
      assert.deepEqual(await columnMenu(app), ['2', '3', '✓4', '5', '6', '7', '8']);
      await chooseMenuRow(app, '6');
      assert.equal(await gridColumns(app), 6);
      await app.stop();

      app = await startApp({ home });
      await app.waitForPage();
      await openFolder(app, folder, 3);
      await waitFor(app, 'return getComputedStyle(document.querySelector(".photos-grid")).gridTemplateColumns.split(" ").length === 6', 'six columns after the restart');
      await app.driver.findElement(By.xpath("//button[.//i[text()='grid_view']]")).click();
      assert.deepEqual(await columnMenu(app), ['2', '3', '4', '5', '✓6', '7', '8']);
    } finally {
      await app.stop();
      removeHome(home);
    }
  });
});

// The column menu's rows, a check mark written as "✓" before the number.
function columnMenu(app) {
  return app.driver.executeScript(`
    return [...document.querySelectorAll('.q-menu .q-item')].map((row) =>
      (row.querySelector('.q-icon')?.textContent === 'check' ? '✓' : '') + row.querySelectorAll('.q-item__section')[1].innerText.trim());`);
}

describe('a tag file that cannot be saved', () => {
  test('the user is told once, naming the folder', async () => {
    const home = makeHome();
    const folder = await makePhotoFolder({ 'a.png': {}, 'b.png': {} });
    const app = await startApp({ home });
    try {
      await app.waitForPage();
      await openFolder(app, folder, 2);
      // A folder in the tag file's place makes every write of it fail, whoever runs the test.
      const blocker = path.join(folder, '.pixlore');
      mkdirSync(path.join(blocker, 'inside'), { recursive: true });
      await clickTile(app, 'a.png');
      await waitForNotification(app, `Labels could not be saved to ${folder}`);
      await clickTile(app, 'b.png');
      await release(app, '1');
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const shown = await app.driver.executeScript(
        'return [...document.querySelectorAll(".q-notification")].filter((n) => n.innerText.includes("could not be saved")).length',
      );
      assert.equal(shown, 1, 'later failures in a row add no further notice');
      assert.ok(existsSync(path.join(blocker, 'inside')));
    } finally {
      await app.stop();
      removeHome(home);
    }
  });
});
