// Helpers for driving the labelling panel and the preview pane of the real window.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { By, until } from 'selenium-webdriver';
import { makeTempDir } from './harness.mjs';

const WAIT = 10000;

/** A folder with the metadata test images (see tests/fixtures/make-images.sh). */
export function makeMetadataFolder() {
  const folder = makeTempDir('pixlore-right-panel-');
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), '../fixtures/make-images.sh');
  execFileSync(script, [folder], { timeout: 120000 });
  return folder;
}

/** Opens the folder through "Open photos" and the real folder dialog; waits for its tiles. */
export async function openFolder(app, folder, tileCount) {
  const button = await app.driver.wait(
    until.elementLocated(By.xpath("//button[.//span[normalize-space()='Open photos']]")),
    20000,
    'no "Open photos" button',
  );
  await button.click();
  await app.chooseFolderInDialog(folder);
  await app.driver.wait(
    async () => (await app.driver.findElements(By.css('.photo-tile'))).length === tileCount,
    WAIT,
    `the folder's ${tileCount} tiles never showed`,
  );
}

/** Clicks the photo's tile, which makes it the preview; waits for the footer to name it. */
export async function previewPhoto(app, name) {
  const tile = await app.driver.findElement(By.css(`.photo-tile[data-name="${name}"] .photo-tile__picture`));
  // The picture takes its size once its first stage has come.
  await app.driver.wait(async () => (await tile.getAttribute('data-shows')) !== 'none', WAIT, `${name} shows no picture`);
  await app.driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', tile);
  // Small pictures lie partly under the tile's extension label: click near their top left corner.
  const { width, height } = await tile.getRect();
  await app.driver.actions().move({ origin: tile, x: -Math.floor(width / 2) + 3, y: -Math.floor(height / 2) + 3 }).click().perform();
  await app.driver.wait(async () => (await footerText(app)) === name, WAIT, `${name} never became the preview`);
}

export function footerText(app) {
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
