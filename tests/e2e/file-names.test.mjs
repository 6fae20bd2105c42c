// A file name that is not UTF-8 (an archive from an older system: "caf\xe9.jpg" in Latin-1)
// through the real window: its tile draws the picture, the preview shows it, its labels survive
// a restart, and "Save Files" copies it under the same bytes.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, renameSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { makeHome, makeImage, makeTempDir, removeHome, startApp } from './harness.mjs';
import { buttonLabelled, openFolder, previewFooterText, release, waitFor, waitForNotification, waitForTagFile } from './page.mjs';

const LATIN1 = Buffer.from('caf\xe9.jpg', 'latin1');
const GREEN = [20, 200, 20];

// The page holds the name with the byte as the lone surrogate U+DCE9; scripts build it themselves,
// since a lone surrogate may not survive WebDriver's own JSON.
const TILE = `(() => {
  const name = 'caf' + String.fromCharCode(0xdce9) + '.jpg';
  return [...document.querySelectorAll('.photo-tile')].find((tile) => tile.dataset.name === name) ?? null;
})()`;

// The colour at the middle of a picture: an <img> of the page (its object URL is the page's own),
// or fetched from a local-file URL.
const SAMPLE = `
  const [source, done] = [arguments[0], arguments[arguments.length - 1]];
  (async () => {
    let image = source;
    if (typeof source === 'string') image = await createImageBitmap(await (await fetch(source)).blob());
    else await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth ?? image.width;
    canvas.height = image.naturalHeight ?? image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data.slice(0, 3));
  })().then(done, (error) => done({ error: String(error) }));`;

function assertColor(sample, expected, what) {
  assert.ok(Array.isArray(sample), `${what}: ${JSON.stringify(sample)}`);
  assert.ok(sample.every((value, i) => Math.abs(value - expected[i]) <= 40), `${what} is rgb(${sample}), not rgb(${expected})`);
}

// The bytes of the names in a folder, as latin1 text (one character per byte).
function rawNames(folder) {
  return readdirSync(folder, { encoding: 'buffer' })
    .map((name) => name.toString('latin1'))
    .sort();
}

describe('a file name that is not UTF-8', () => {
  let home;
  let folder;
  let target;
  let app;
  before(async () => {
    home = makeHome();
    folder = makeTempDir('pixlore-names-');
    target = makeTempDir('pixlore-names-target-');
    await makeImage(path.join(folder, 'b.jpg'), { color: 'steelblue' });
    await makeImage(path.join(folder, 'green.jpg'), { width: 96, height: 64, color: `rgb(${GREEN})` });
    renameSync(path.join(folder, 'green.jpg'), Buffer.concat([Buffer.from(`${folder}/`), LATIN1]));
    app = await startApp({ home });
    await openFolder(app, folder, 2);
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    for (const dir of [folder, target]) if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('its tile draws its picture and its preview shows it, named with U+FFFD', async () => {
    const tile = await app.driver.executeScript(`return ${TILE}`);
    assert.ok(tile, 'no tile holds the name with its byte');
    await waitFor(app, `return ${TILE}.querySelector('.photo-tile-picture').dataset.shows === 'full'`, 'the tile picture');
    const tileImage = await tile.findElement(By.css('.photo-tile-picture img:last-of-type'));
    assertColor(await app.driver.executeAsyncScript(SAMPLE, tileImage), GREEN, 'the tile');
    assert.equal(await tile.findElement(By.css('.photo-tile__ext')).getText(), 'jpg');

    await tile.findElement(By.css('.photo-tile-picture')).click();
    await app.driver.wait(async () => (await previewFooterText(app)) === 'caf\ufffd.jpg', 10000, 'the preview never named the photo');
    await waitFor(app, 'const image = document.querySelector(".photo-preview__picture img"); return image?.complete && image.naturalWidth === 96', 'the preview picture');
    const preview = await app.driver.findElement(By.css('.photo-preview__picture img'));
    assertColor(await app.driver.executeAsyncScript(SAMPLE, await preview.getAttribute('src')), GREEN, 'the preview');
  });

  test('its labels are written under its name and come back after a restart', async () => {
    // The photo is selected by the click above; "3" gives it the third colour.
    await release(app, '3');
    const document = await waitForTagFile(folder, (d) => d?.files?.length === 1, 'one labelled photo');
    const color = document.files[0].color;
    const text = readFileSync(path.join(folder, '.pixlore'), 'utf8');
    assert.ok(text.includes('"name":"caf\\udce9.jpg"'), text);

    await app.stop();
    app = await startApp({ home });
    await openFolder(app, folder, 2);
    assert.ok(await app.driver.executeScript(`return ${TILE}.querySelector('.photo-tile__dot') !== null`), 'the tile has no colour after the restart');
    assert.equal(readFileSync(path.join(folder, '.pixlore'), 'utf8'), text);
    assert.match(color, /^[0-9a-f]{6}$/);
  });

  test('"Save Files" copies it byte for byte under the same name', async () => {
    await app.driver.findElement(buttonLabelled('Save Files')).click();
    await app.chooseFolderInDialog(target);
    await waitForNotification(app, 'Saving complete');
    assert.deepEqual(rawNames(target), ['.pixlore', 'b.jpg', 'caf\xe9.jpg']);
    const name = Buffer.concat([Buffer.from(`${target}/`), LATIN1]);
    assert.deepEqual(readFileSync(name), readFileSync(Buffer.concat([Buffer.from(`${folder}/`), LATIN1])));
    assert.ok(readFileSync(path.join(target, '.pixlore'), 'utf8').includes('"name":"caf\\udce9.jpg"'));
  });
});
