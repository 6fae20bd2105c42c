// Drives the real window the way a user does: the header's folder picker, clicks on tiles with
// modifier keys, key releases, the photos panel's menus and footer, the labelling panel, the
// preview pane and the dialogs. The one set of page helpers of the end-to-end tests and benchmarks.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { By, Key, until } from 'selenium-webdriver';
import { makeTempDir } from './harness.mjs';

const WAIT = 10000;

export const MODIFIER = { ctrl: Key.CONTROL, shift: Key.SHIFT, alt: Key.ALT };

export function buttonLabelled(label) {
  return By.xpath(`//*[self::button or self::a][.//span[normalize-space(text())='${label}']]`);
}

export async function waitFor(app, script, what, timeout = 10000, ...args) {
  let last;
  try {
    await app.driver.wait(async () => {
      last = await app.driver.executeScript(script, ...args);
      return last;
    }, timeout);
  } catch {
    throw new Error(`timed out waiting for ${what}; last answer: ${JSON.stringify(last)}\n${pageErrors(app)}`);
  }
  return last;
}

function pageErrors(app) {
  return app
    .output()
    .split('\n')
    .filter((line) => /CONSOLE (ERROR|WARN)/.test(line))
    .slice(-10)
    .join('\n');
}

// After the page's load event: the route's views come in their own chunks.
export async function waitForMainWindow(app) {
  await app.driver.wait(until.elementLocated(buttonLabelled('Open photos')), 20000, 'the header never showed');
}

// Picks the folder in the real dialog and waits until the grid shows `count` tiles.
export async function openFolder(app, folder, count) {
  await waitForMainWindow(app);
  await app.driver.findElement(buttonLabelled('Open photos')).click();
  await app.chooseFolderInDialog(folder);
  await waitFor(
    app,
    'return document.querySelectorAll(".photo-tile").length === arguments[0]',
    `${count} tiles of ${folder}`,
    10000,
    count,
  );
}

export function tileNames(app) {
  return app.driver.executeScript('return [...document.querySelectorAll(".photo-tile")].map((t) => t.dataset.name)');
}

export function selectedNames(app) {
  return app.driver.executeScript(
    'return [...document.querySelectorAll(".photo-tile--selected")].map((t) => t.dataset.name)',
  );
}

// The tile's picture, once its first stage has come and given it a size.
async function tilePicture(app, name) {
  const picture = await app.driver.findElement(By.css(`.photo-tile[data-name="${name}"] .photo-tile__picture`));
  await app.driver.wait(async () => (await picture.getAttribute('data-shows')) !== 'none', WAIT, `${name} shows no picture`);
  return picture;
}

// Just after the grid's rows change (a jump, the margin coming back), the web driver sometimes
// finds a tile in full view "out of bounds" (seen with the web view painting on the CPU): the
// click is tried again, with the keys released, once the next frames are drawn.
export async function clickTile(app, name, modifiers = []) {
  for (let attempt = 1; ; attempt++) {
    const picture = await tilePicture(app, name);
    let actions = app.driver.actions();
    for (const modifier of modifiers) actions = actions.keyDown(MODIFIER[modifier]);
    actions = actions.click(picture);
    for (const modifier of modifiers) actions = actions.keyUp(MODIFIER[modifier]);
    try {
      return await actions.perform();
    } catch (error) {
      if (error.name !== 'MoveTargetOutOfBoundsError' || attempt >= 5) throw error;
      await app.driver.actions().clear();
      await app.driver.executeAsyncScript('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
    }
  }
}

// Presses and releases one key, with the modifiers held around it.
// A click that a passing notification or animation covers is not delivered: try again until the
// element itself takes it.
export async function clickWhenUncovered(app, element, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    try {
      return await element.click();
    } catch (error) {
      if (error.name !== 'ElementClickInterceptedError' || Date.now() > until) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

export async function release(app, key, modifiers = []) {
  let actions = app.driver.actions();
  for (const modifier of modifiers) actions = actions.keyDown(MODIFIER[modifier]);
  actions = actions.keyDown(key).keyUp(key);
  for (const modifier of modifiers) actions = actions.keyUp(MODIFIER[modifier]);
  await actions.perform();
}

export function readTagFile(folder) {
  const file = path.join(folder, '.pixlore');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
}

// Polls the tag file on disk until `accept` holds for its document.
export async function waitForTagFile(folder, accept, what, timeout = 5000) {
  const deadline = Date.now() + timeout;
  let document;
  while (Date.now() < deadline) {
    try {
      document = readTagFile(folder);
      if (accept(document)) return document;
    } catch {
      // caught between writes: read again
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`tag file of ${folder}: ${what}; it holds ${JSON.stringify(document)}`);
}

export function colorsOf(document) {
  return Object.fromEntries((document?.files ?? []).map((entry) => [entry.name, entry.color ?? null]));
}

export function notifications(app) {
  return app.driver.executeScript(
    'return [...document.querySelectorAll(".q-notification")].map((n) => ({ text: n.innerText.trim(), negative: n.classList.contains("bg-negative"), positive: n.classList.contains("bg-positive"), warning: n.classList.contains("bg-warning") }))',
  );
}

export async function waitForNotification(app, text, timeout = 10000) {
  return waitFor(
    app,
    'return [...document.querySelectorAll(".q-notification")].find((n) => n.innerText.includes(arguments[0]))?.className ?? false',
    `the notification "${text}"`,
    timeout,
    text,
  );
}

// Paints read back as "#rrggbb".
const HEX_OF = `const hexOf = (el) => '#' + getComputedStyle(el).backgroundColor.match(/\\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('');`;

// The labels of the open menu's rows, top to bottom ("---" for a separator, "#rrggbb" for a colour bar).
export function menuRows(app) {
  return app.driver.executeScript(`${HEX_OF}
    const menu = document.querySelector('.q-menu');
    if (!menu) return null;
    return [...menu.querySelectorAll('.q-item, .q-separator')].map((row) => {
      if (row.classList.contains('q-separator')) return '---';
      const bar = row.querySelector('.item-color__bar');
      if (bar) return hexOf(bar);
      return row.innerText.trim();
    });`);
}

export async function chooseMenuRow(app, label) {
  const labels = await menuRows(app);
  const rows = await app.driver.findElements(By.css('.q-menu .q-item, .q-menu .q-separator'));
  const index = labels?.indexOf(label) ?? -1;
  if (index < 0) throw new Error(`no menu row "${label}" in ${JSON.stringify(labels)}`);
  await rows[index].click();
  await waitFor(app, 'return document.querySelector(".q-menu") === null', 'the menu to close');
}

// The filter chips' contents in order ("#rrggbb" for a colour dot, the emoji or the text otherwise).
export function filterChips(app) {
  return app.driver.executeScript(`${HEX_OF}
    return [...document.querySelectorAll('.filter-chips .q-chip')].map((chip) => {
      const dot = chip.querySelector('.chip-color__dot');
      return dot ? hexOf(dot) : chip.querySelector('.q-chip__content').innerText.trim();
    });`);
}

export async function removeFilterChip(app, index) {
  const chips = await app.driver.findElements(By.css('.filter-chips .q-chip'));
  await chips[index].findElement(By.css('.q-chip__icon--remove')).click();
}

export function gridColumns(app) {
  return app.driver.executeScript(
    'const grid = document.querySelector(".photos-grid"); return grid ? getComputedStyle(grid).gridTemplateColumns.split(" ").length : null',
  );
}

/** The photos panel's count line. */
export function photosFooterText(app) {
  return app.driver.executeScript('return document.querySelector(".photos-block__count")?.innerText.trim() ?? null');
}

/** A folder with the metadata test images (see tests/fixtures/make-images.sh). */
export function makeMetadataFolder() {
  const folder = makeTempDir('pixlore-right-panel-');
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), '../fixtures/make-images.sh');
  execFileSync(script, [folder], { timeout: 120000 });
  return folder;
}

/** Clicks the photo's tile, which makes it the preview; waits for the footer to name it. */
export async function previewPhoto(app, name) {
  const tile = await tilePicture(app, name);
  await app.driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', tile);
  // The picture's box settles once its size is known (and a scroll has ended): aim at it then.
  let rect = await tile.getRect();
  for (const until = Date.now() + WAIT; Date.now() < until; ) {
    await new Promise((resolve) => setTimeout(resolve, 150));
    const now = await tile.getRect();
    if (['x', 'y', 'width', 'height'].every((key) => now[key] === rect[key])) break;
    rect = now;
  }
  // Small pictures lie partly under the tile's extension label: click near their top left corner.
  const { width, height } = rect;
  await app.driver.actions().move({ origin: tile, x: -Math.floor(width / 2) + 3, y: -Math.floor(height / 2) + 3 }).click().perform();
  await app.driver.wait(async () => (await previewFooterText(app)) === name, WAIT, `${name} never became the preview`);
}

/** The preview pane's footer: the name of the photo it shows. */
export function previewFooterText(app) {
  return app.driver.executeScript('return document.querySelector(".photo-preview__footer")?.textContent.trim()');
}

/** Each tab of the preview pane by its label: whether it is active and whether disabled. */
export function tabStates(app) {
  return app.driver.executeScript(`
    const states = {};
    for (const tab of document.querySelectorAll('.photo-preview .q-tab')) {
      const label = tab.querySelector('.q-tab__label').textContent.trim();
      states[label] = { active: tab.classList.contains('q-tab--active'), disabled: tab.classList.contains('disabled') };
    }
    return states;`);
}

export async function waitForTabs(app, expected, message) {
  let last;
  try {
    await app.driver.wait(async () => {
      last = await tabStates(app);
      return isDeepStrictEqual(last, expected);
    }, WAIT);
  } catch {
    throw new Error(`${message}: tabs ${JSON.stringify(last)}, expected ${JSON.stringify(expected)}`);
  }
}

export async function clickTab(app, label) {
  const tab = await app.driver.findElement(By.xpath(`//div[contains(@class,'photo-preview')]//div[contains(@class,'q-tab ')][.//div[contains(@class,'q-tab__label')][normalize-space()='${label}']]`));
  await tab.click();
}

/** The text shown in the content area, besides the image (the visible view only). */
export function visibleContentText(app) {
  return app.driver.executeScript(`
    const content = document.querySelector('.photo-preview__content');
    return [...content.children].filter((child) => child.offsetParent !== null).map((child) => child.innerText.trim()).join('\\n');`);
}

/** The open dialog's card, once its title reads `title`. */
export async function waitForDialog(app, title) {
  const locator = By.xpath(`//div[contains(@class,'q-dialog')]//div[contains(@class,'q-card')][.//div[contains(@class,'q-dialog__title')][normalize-space()='${title}']]`);
  const card = await app.driver.wait(until.elementLocated(locator), WAIT, `no "${title}" dialog`);
  await app.driver.wait(until.elementIsVisible(card), WAIT);
  // The dialog takes the focus when its opening transition ends; clicks before that may miss.
  await app.driver.wait(
    () => app.driver.executeScript('return arguments[0].contains(document.activeElement)', card),
    WAIT,
    `the "${title}" dialog never took the focus`,
  );
  return card;
}

export async function waitForNoDialog(app) {
  await app.driver.wait(
    // Asked inside the page in one step: element handles of a closing dialog can go stale mid-query.
    () => app.driver.executeScript('return document.querySelector(".q-dialog .q-card") === null'),
    WAIT,
    'the dialog stayed open',
  );
}

export async function dialogButton(card, label) {
  return card.findElement(By.xpath(`.//button[.//span[normalize-space()='${label}']]`));
}

/** The labelling panel's chips, in order. */
export function knownTagChips(app) {
  return app.driver.executeScript(
    'return [...document.querySelectorAll(".tags-control .q-chip")].map((chip) => chip.querySelector(".q-chip__content").textContent)',
  );
}

/** What the tile of a photo shows: its tag chips and whether it has a colour dot. */
export function tileLabels(app, name) {
  return app.driver.executeScript(
    `const tile = [...document.querySelectorAll('.photo-tile')].find((candidate) => candidate.dataset.name === arguments[0]);
     return {
       tags: [...tile.querySelectorAll('.photo-tile__tags .q-chip__content')].map((chip) => chip.textContent.trim()),
       colored: tile.querySelector('.photo-tile__dot') !== null,
     };`,
    name,
  );
}
