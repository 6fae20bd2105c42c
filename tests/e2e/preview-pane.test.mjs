// The preview pane in the real window: its tabs as the preview photo changes, the metadata
// table and its clipboard copy, and the map with its zoom and marker.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { By, Key, Origin, until } from 'selenium-webdriver';
import { makeHome, removeHome, startApp } from './harness.mjs';
import { clickTab, clickWhenUncovered, makeMetadataFolder, openFolder, previewFooterText, previewPhoto, tabStates, visibleContentText, waitForTabs } from './page.mjs';

const PHOTO_COUNT = 14; // every file make-images.sh writes has a photo's name

const tabs = (active, exif, map) => ({
  Preview: { active: active === 'Preview', disabled: false },
  EXIF: { active: active === 'EXIF', disabled: !exif },
  Map: { active: active === 'Map', disabled: !map },
});

// Where a position falls among the standard 256 px tiles at a zoom: tile column and row with fractions.
function tileCoordinates(lat, lng, zoom) {
  const n = 2 ** zoom;
  const rad = (lat * Math.PI) / 180;
  return { x: ((lng + 180) / 360) * n, y: ((1 - Math.log(Math.tan(rad) + 1 / Math.cos(rad)) / Math.PI) / 2) * n };
}

describe('the preview pane', () => {
  let home;
  let folder;
  let app;
  before(async () => {
    home = makeHome();
    folder = makeMetadataFolder();
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function waitForText(text) {
    await app.driver.wait(async () => (await visibleContentText(app)) === text, 10000, `the content area never read "${text}"`);
  }

  // The map as drawn: its zoom, the container's centre, the marker's tip and the tile under the centre.
  function mapView() {
    return app.driver.executeScript(`
      const map = document.getElementById('my-map');
      if (!map) return null;
      const box = map.getBoundingClientRect();
      const marker = map.querySelector('.leaflet-marker-icon');
      const tip = marker && marker.getBoundingClientRect();
      return {
        zoom: Number(map.dataset.zoom),
        centre: { x: box.left + box.width / 2, y: box.top + box.height / 2 },
        tip: tip && { x: tip.left + 12, y: tip.top + 41 },
        marker: marker && marker.getAttribute('src'),
        tiles: [...map.querySelectorAll('.leaflet-tile')].map((tile) => {
          const r = tile.getBoundingClientRect();
          return { src: tile.getAttribute('src'), left: r.left, top: r.top };
        }),
        attribution: map.querySelector('.leaflet-control-attribution')?.innerText,
        link: map.querySelector('.leaflet-control-attribution a[href*="openstreetmap"]')?.getAttribute('href'),
      };`);
  }

  // Waits until the map shows the position at the zoom: the marker's tip in the container's centre,
  // and under the centre the tile that holds the position, at the position's offset inside it.
  async function assertMapOn(lat, lng, zoom) {
    const { x, y } = tileCoordinates(lat, lng, zoom);
    const src = `https://tile.openstreetmap.org/${zoom}/${Math.floor(x)}/${Math.floor(y)}.png`;
    const near = (a, b) => Math.abs(a - b) <= 1.5;
    let view;
    await app.driver
      .wait(async () => {
        view = await mapView();
        const tile = view?.tiles.find((candidate) => candidate.src === src);
        return (
          view?.zoom === zoom &&
          view.tip && near(view.tip.x, view.centre.x) && near(view.tip.y, view.centre.y) &&
          tile && near(tile.left + (x % 1) * 256, view.centre.x) && near(tile.top + (y % 1) * 256, view.centre.y)
        );
      }, 10000)
      .catch(() => assert.fail(`map not on ${lat}, ${lng} (tile ${src}) at zoom ${zoom} with its marker there: ${JSON.stringify(view)}`));
    return view;
  }

  // The system clipboard as a paste into a scratch text area shows it (the page may not read it directly).
  async function pastedText() {
    const area = await app.driver.executeScript(`
      const area = document.createElement('textarea');
      area.id = 'paste-probe';
      area.style.cssText = 'position:fixed;top:0;left:0;width:200px;height:60px;z-index:99999;user-select:text;-webkit-user-select:text';
      document.body.appendChild(area);
      return area;`);
    await area.click();
    await area.sendKeys(Key.chord(Key.CONTROL, 'v'));
    const text = await app.driver.executeScript('const area = arguments[0]; const text = area.value; area.remove(); return text;', area);
    return text;
  }

  test('starts with no preview: empty content and footer, only "Preview" enabled', async () => {
    await app.driver.wait(until.elementLocated(By.css('.photo-preview .q-tab')), 20000);
    assert.deepEqual(await tabStates(app), tabs('Preview', false, false));
    assert.equal(await previewFooterText(app), '');
    assert.equal((await app.driver.findElements(By.css('.photo-preview__content img'))).length, 0);
    await openFolder(app, folder, PHOTO_COUNT);
  });

  test('the tab bar, content area and footer have their heights; the picture is centred and never enlarged', async () => {
    await previewPhoto(app, 'plain.jpg');
    const layout = await app.driver.executeScript(`
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const pane = box('.photo-preview'), bar = box('.photo-preview .q-tabs'), content = box('.photo-preview__content');
      const image = document.querySelector('.photo-preview__content img');
      const picture = image.getBoundingClientRect();
      const line = getComputedStyle(document.querySelector('.photo-preview .q-tabs'));
      return {
        bar: bar.height,
        line: [line.borderBottomWidth, line.borderBottomStyle, line.borderBottomColor].join(' '),
        contentGap: pane.height - content.height,
        footer: box('.photo-preview__footer').height,
        tabsWidth: [...document.querySelectorAll('.photo-preview .q-tab')].reduce((sum, tab) => sum + tab.getBoundingClientRect().width, 0),
        barWidth: bar.width,
        picture: { width: picture.width, height: picture.height },
        offCentre: Math.max(
          Math.abs(picture.left + picture.width / 2 - (content.left + content.width / 2)),
          Math.abs(picture.top + picture.height / 2 - (content.top + content.height / 2)),
        ),
        cursor: getComputedStyle(image).cursor,
      };`);
    assert.deepEqual(
      { ...layout, offCentre: layout.offCentre <= 1, tabsWidth: Math.abs(layout.tabsWidth - layout.barWidth) <= 1 },
      {
        bar: 48,
        line: '1px solid rgb(224, 224, 224)',
        contentGap: 77,
        footer: 29,
        tabsWidth: true, // narrower than 600 px: the tabs stretch over the bar
        barWidth: layout.barWidth,
        picture: { width: 64, height: 48 },
        offCentre: true,
        cursor: 'pointer',
      },
    );
  });

  test('the tabs follow the preview photo; an active tab that loses its data stays active, drawn disabled', async () => {
    await previewPhoto(app, 'gps-south-west.jpg');
    await waitForTabs(app, tabs('Preview', true, true), 'a JPEG with a position');

    await clickTab(app, 'EXIF');
    await waitForTabs(app, tabs('EXIF', true, true), 'after choosing EXIF');
    await previewPhoto(app, 'photo.gif');
    await waitForTabs(app, tabs('EXIF', false, false), 'a GIF');
    await waitForText('EXIF is not available');

    await clickTab(app, 'Map');
    await waitForTabs(app, tabs('EXIF', false, false), 'a click on the disabled Map tab');

    for (const [name, field] of [['plain.jpg', 'JFIF Version'], ['photo.png', 'Bit Depth']]) {
      await previewPhoto(app, name);
      await waitForTabs(app, tabs('EXIF', true, false), name);
      await app.driver.wait(async () => (await visibleContentText(app)).includes(field), 10000, `${name} lists no ${field}`);
    }

    await previewPhoto(app, 'drawing.svg');
    await waitForTabs(app, tabs('EXIF', false, false), 'an SVG');
    await previewPhoto(app, 'gps-xmp.jpg');
    await waitForTabs(app, tabs('EXIF', true, false), 'an XMP position in text');
    await app.driver.wait(async () => (await visibleContentText(app)).includes('22.9S'), 10000, 'the EXIF tab lists the text');

    await previewPhoto(app, 'gps-south-west.jpg');
    await waitForTabs(app, tabs('EXIF', true, true), 'back to a position');
    await clickTab(app, 'Map');
    await waitForTabs(app, tabs('Map', true, true), 'after choosing Map');
    await app.driver.wait(until.elementLocated(By.id('my-map')), 10000);

    await previewPhoto(app, 'gps-zero.jpg');
    await waitForTabs(app, tabs('Map', true, false), 'a zero latitude');
    await waitForText('GPS data is not available');
    assert.equal((await app.driver.findElements(By.id('my-map'))).length, 0, 'the map is gone');

    await previewPhoto(app, 'gps-north-east.jpg');
    await waitForTabs(app, tabs('Map', true, true), 'a position again');
    await assertMapOn(22.9, 43.2, 13);
  });

  test('the map opens at zoom 13 on the position, keeps the zoom for a new position, and reopens at 13', async () => {
    await previewPhoto(app, 'gps-south-west.jpg');
    await clickTab(app, 'Preview');
    await clickTab(app, 'Map');
    const view = await assertMapOn(-22.9, -43.2, 13);
    assert.equal(view.marker, 'img/tiled/marker-icon.png');
    assert.match(view.attribution, /© OpenStreetMap/);
    assert.equal(view.link, 'http://www.openstreetmap.org/copyright');
    const loaded = await app.driver.executeScript('return document.querySelector("#my-map .leaflet-marker-icon").naturalWidth');
    assert.equal(loaded, 25, 'the marker image loads');

    for (const zoom of [14, 15, 16]) {
      await app.driver.findElement(By.css('#my-map .leaflet-control-zoom-in')).click();
      await app.driver.wait(async () => (await mapView()).zoom === zoom, 5000, `never reached zoom ${zoom}`);
    }
    await previewPhoto(app, 'gps-north-east.jpg');
    await assertMapOn(22.9, 43.2, 16);

    await clickTab(app, 'Preview');
    await app.driver.wait(async () => (await mapView()) === null, 5000, 'the map stayed after leaving its tab');
    await clickTab(app, 'Map');
    await assertMapOn(22.9, 43.2, 13);
  });

  test('a clicked row goes to the clipboard with a notification; a second click counts', async () => {
    await previewPhoto(app, 'description.jpg');
    await clickTab(app, 'EXIF');
    const row = await app.driver.wait(
      until.elementLocated(By.xpath("//div[contains(@class,'photo-exif')]//tr[td[1][normalize-space()='ImageDescription']]")),
      10000,
    );
    const value = await row.findElement(By.xpath('./td[2]'));
    assert.equal(await value.getText(), 'first line\nsecond line', 'the cell shows two lines');
    await clickWhenUncovered(app, value);

    const message = "Value 'ImageDescription: first line\nsecond line' was copied to clipboard";
    const notification = await app.driver.wait(until.elementLocated(By.css('.q-notification')), 5000, 'no notification');
    const shown = await app.driver.executeScript('return arguments[0].textContent', await notification.findElement(By.css('.q-notification__message')));
    assert.equal(shown, message);
    assert.match(await notification.getAttribute('class'), /bg-info/);

    // The second click comes while the first notification (shown for a second) still stands; the
    // clipboard is read after both.
    await clickWhenUncovered(app, await row.findElement(By.xpath('./td[1]')));
    await app.driver.wait(
      async () => (await app.driver.findElements(By.css('.q-notification .q-notification__badge'))).length === 1,
      5000,
      'no counter badge',
    );
    await app.driver.wait(
      async () => (await app.driver.executeScript('return document.querySelector(".q-notification__badge")?.textContent.trim()')) === '2',
      5000,
      'the badge does not count 2',
    );
    assert.equal((await app.driver.findElements(By.css('.q-notification'))).length, 1, 'one notification, not two');
    await app.driver.wait(async () => (await pastedText()) === 'ImageDescription: first line\nsecond line', 5000, 'the clipboard lacks the row');
  });

  test('the table keeps its scroll position across preview changes and tab switches', async () => {
    await previewPhoto(app, 'exif.jpg');
    await clickTab(app, 'EXIF');
    const scroller = await app.driver.findElement(By.css('.photo-exif'));
    await app.driver.wait(async () => (await visibleContentText(app)).includes('DateTimeOriginal'), 10000);
    await app.driver.executeScript('arguments[0].scrollTop = 120', scroller);
    const scrolled = await app.driver.executeScript('return arguments[0].scrollTop', scroller);
    assert.ok(scrolled > 0, 'the table is taller than the view');

    await previewPhoto(app, 'gps-south-west.jpg');
    await app.driver.wait(async () => (await visibleContentText(app)).includes('GPSLatitude'), 10000);
    assert.equal(await app.driver.executeScript('return arguments[0].scrollTop', scroller), scrolled);
    await clickTab(app, 'Preview');
    await clickTab(app, 'EXIF');
    assert.equal(await app.driver.executeScript('return arguments[0].scrollTop', scroller), scrolled);
  });

  test('a pane wider than 600 px centres the tabs at their own widths; the map keeps its centre as the pane grows', async () => {
    await previewPhoto(app, 'gps-south-west.jpg');
    await clickTab(app, 'Map');
    await assertMapOn(-22.9, -43.2, 13);
    const separator = await app.driver.findElement(By.css('.index-page > .q-splitter__separator'));
    // Dragged in steps: the splitter only follows a pan it has seen start.
    let drag = app.driver.actions().move({ origin: separator }).press();
    for (let step = 0; step < 10; step++) drag = drag.move({ origin: Origin.POINTER, x: -30, y: 0, duration: 30 });
    await drag.release().perform();
    const bar = () =>
      app.driver.executeScript(`
        const bar = document.querySelector('.photo-preview .q-tabs').getBoundingClientRect();
        const tabs = [...document.querySelectorAll('.photo-preview .q-tab')].map((tab) => tab.getBoundingClientRect());
        return { width: bar.width, before: tabs[0].left - bar.left, after: bar.right - tabs[tabs.length - 1].right };`);
    let last;
    await app.driver
      .wait(async () => {
        last = await bar();
        return last.width >= 600 && last.before > 50 && Math.abs(last.before - last.after) <= 1;
      }, 5000)
      .catch(() => assert.fail(`tabs not centred at their own widths: ${JSON.stringify(last)}`));
    await assertMapOn(-22.9, -43.2, 13);
  });
});
