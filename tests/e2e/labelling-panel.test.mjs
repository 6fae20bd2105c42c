// The labelling panel in the real window: new tags through the prompt, deleting through the
// confirmation, and what reaches the selected photos and the tag file.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { makeHome, makePhotoFolder, removeHome, startApp } from './harness.mjs';
import { dialogButton, knownTagChips, openFolder, previewPhoto, tileLabels, waitForDialog, waitForNoDialog } from './page.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the labelling panel', () => {
  let home;
  let folder;
  let app;
  before(async () => {
    home = makeHome();
    folder = await makePhotoFolder({ 'a.jpg': { color: 'red' }, 'b.jpg': { color: 'green' } });
    app = await startApp({ home });
    await app.waitForPage();
    await openFolder(app, folder, 2);
    await previewPhoto(app, 'a.jpg');
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  const tagFile = () => JSON.parse(readFileSync(path.join(folder, '.pixlore'), 'utf8'));

  async function openPrompt() {
    await app.driver.findElement(By.css('.tags-control__add')).click();
    return waitForDialog(app, 'Enter new tag');
  }

  test('the buttons have their sizes and colours; "New Tag" shows below the add button', async () => {
    const sizes = await app.driver.executeScript(`
      const look = (element) => {
        const style = getComputedStyle(element);
        const box = element.getBoundingClientRect();
        return [box.width, box.height, style.marginLeft, style.marginRight].join(' ');
      };
      return {
        colors: [...document.querySelectorAll('.tags-control .button-color')].map((b) => look(b) + ' ' + getComputedStyle(b).backgroundColor),
        emojis: [...document.querySelectorAll('.tags-control .button-emoji-tag')].map((b) => look(b) + ' ' + getComputedStyle(b.querySelector('.button-emoji-tag__emoji')).fontSize),
        add: look(document.querySelector('.tags-control__add')),
      };`);
    assert.deepEqual(sizes.colors, [
      '30 30 8px 8px rgb(244, 67, 54)',
      '30 30 8px 8px rgb(255, 152, 0)',
      '30 30 8px 8px rgb(255, 235, 59)',
      '30 30 8px 8px rgb(205, 220, 57)',
      '30 30 8px 8px rgb(76, 175, 80)',
    ]);
    assert.deepEqual(sizes.emojis, Array(8).fill('42 42 0px 0px 20px'));
    assert.equal(sizes.add.split(' ').slice(0, 2).join(' '), '42 42');

    const add = await app.driver.findElement(By.css('.tags-control__add'));
    await app.driver.actions().move({ origin: add }).perform();
    const tooltip = await app.driver.wait(until.elementLocated(By.css('.q-tooltip')), 5000, 'no tooltip');
    await app.driver.wait(async () => (await tooltip.getText()) === 'New Tag', 5000);
    const below = await app.driver.executeScript(
      'return arguments[1].getBoundingClientRect().top >= arguments[0].getBoundingClientRect().bottom',
      add,
      tooltip,
    );
    assert.ok(below, 'the tooltip sits below the button');
    await app.driver.actions().move({ origin: await app.driver.findElement(By.css('.photo-preview__footer')) }).perform();
  });

  test('a new tag typed into the prompt joins the known tags and the selected photo, and the digit colours nothing', async () => {
    const card = await openPrompt();
    // The dialog moves the focus once its opening transition has run.
    await app.driver.wait(
      () =>
        app.driver.executeScript(
          'return document.activeElement?.tagName === "INPUT" && document.activeElement.value === "" && document.activeElement.closest(".q-dialog") !== null',
        ),
      5000,
      'the empty text field never held the focus',
    );

    // Escape leaves the persistent prompt open.
    await (await card.findElement(By.css('input'))).sendKeys(Key.ESCAPE);
    await sleep(300);
    assert.equal((await app.driver.findElements(By.css('.q-dialog .q-card'))).length, 1);

    await (await card.findElement(By.css('input'))).sendKeys(' 1sky', Key.ENTER);
    await waitForNoDialog(app);
    await app.driver.wait(async () => (await knownTagChips(app)).includes(' 1sky'), 5000, 'no chip for the new tag');
    assert.deepEqual(await tileLabels(app, 'a.jpg'), { tags: ['1sky'], colored: false });
    assert.deepEqual(await tileLabels(app, 'b.jpg'), { tags: [], colored: false });
    await app.driver.wait(() => {
      try {
        return tagFile().files.some((entry) => entry.name === 'a.jpg' && entry.tags.includes(' 1sky'));
      } catch {
        return false;
      }
    }, 5000, 'the tag file never got the tag as typed');
    assert.ok(tagFile().files.every((entry) => !entry.color), 'no photo got a colour');
  });

  test('"Cancel" in the prompt changes nothing; "OK" with an empty field adds the empty tag', async () => {
    const before = await knownTagChips(app);
    let card = await openPrompt();
    await (await card.findElement(By.css('input'))).sendKeys('never');
    await (await dialogButton(card, 'Cancel')).click();
    await waitForNoDialog(app);
    assert.deepEqual(await knownTagChips(app), before);

    card = await openPrompt();
    await (await dialogButton(card, 'OK')).click();
    await waitForNoDialog(app);
    await app.driver.wait(async () => (await knownTagChips(app)).length === before.length + 1, 5000, 'no chip for the empty tag');
    assert.deepEqual(await knownTagChips(app), [...before, '']);
    assert.deepEqual((await tileLabels(app, 'a.jpg')).tags, ['', '1sky']);
  });

  test('the remove icon asks first, never toggles the tag, and "OK" removes only the chip', async () => {
    const chip = await app.driver.findElement(By.xpath("//div[contains(@class,'tags-control')]//div[contains(@class,'q-chip')][.//div[contains(@class,'q-chip__content')][normalize-space()='1sky']]"));
    await chip.findElement(By.css('.q-chip__icon--remove')).click();
    let card = await waitForDialog(app, 'Confirm');
    assert.match(await card.getText(), /Would you like to delete this tag\?/);
    await app.driver.wait(
      async () => (await app.driver.executeScript('return document.activeElement?.textContent.trim()')) === 'OK',
      5000,
      '"OK" never held the focus',
    );
    await (await dialogButton(card, 'Cancel')).click();
    await waitForNoDialog(app);
    assert.ok((await knownTagChips(app)).includes(' 1sky'));
    assert.deepEqual((await tileLabels(app, 'a.jpg')).tags, ['', '1sky'], 'the remove click did not toggle the tag');

    await chip.findElement(By.css('.q-chip__icon--remove')).click();
    card = await waitForDialog(app, 'Confirm');
    await (await dialogButton(card, 'OK')).click();
    await waitForNoDialog(app);
    await app.driver.wait(async () => !(await knownTagChips(app)).includes(' 1sky'), 5000, 'the chip stayed');
    assert.deepEqual((await tileLabels(app, 'a.jpg')).tags, ['', '1sky'], 'the photo keeps the deleted tag');
  });

  test('a click on a chip toggles its tag on the selected photo; colour buttons toggle colours', async () => {
    const chip = await app.driver.findElement(By.xpath("//div[contains(@class,'tags-control')]//div[contains(@class,'q-chip')][.//div[contains(@class,'q-chip__content')][normalize-space()='']]"));
    // The empty chip is mostly its remove icon: click its left end.
    const { width } = await chip.getRect();
    await app.driver.actions().move({ origin: chip, x: -Math.floor(width / 2) + 4, y: 0 }).click().perform();
    await app.driver.wait(async () => (await tileLabels(app, 'a.jpg')).tags.length === 1, 5000, 'the empty tag stayed');
    await app.driver.findElement(By.css('.tags-control .button-color')).click();
    await app.driver.wait(async () => (await tileLabels(app, 'a.jpg')).colored, 5000, 'no colour dot');
    assert.equal((await tileLabels(app, 'b.jpg')).colored, false);
  });
});
