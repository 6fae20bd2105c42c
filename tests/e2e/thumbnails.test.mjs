// Grid thumbnails through the real window: camera-size JPEGs, some stored turned with an EXIF
// orientation, show upright in their tiles, as small pictures the host made.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { makeHome, makeTempDir, removeHome, startApp } from './harness.mjs';

const run = promisify(execFile);

// The upright picture: red, green, blue and white quarters (top-left, top-right, bottom-left,
// bottom-right). Each file stores it turned the way its orientation undoes.
const QUARTERS = { topLeft: [230, 20, 20], topRight: [20, 200, 20], bottomLeft: [20, 20, 230], bottomRight: [250, 250, 250] };
const STORED = [
  { name: 'upright.jpg', orientation: 1, turn: 0 },
  { name: 'turned-right.jpg', orientation: 6, turn: -90 },
  { name: 'turned-left.jpg', orientation: 8, turn: 90 },
  { name: 'upside-down.jpg', orientation: 3, turn: 180 },
  { name: 'no-thumbnail.jpg', orientation: 6, turn: -90, bare: true },
];

async function makeCameraFolder() {
  const dir = makeTempDir('pixlore-thumbs-');
  const rgb = (c) => `rgb(${c.join(',')})`;
  const upright = path.join(dir, 'upright.ppm');
  await run('convert', [
    '-size', '6000x4000', `xc:${rgb(QUARTERS.topLeft)}`,
    '-fill', rgb(QUARTERS.topRight), '-draw', 'rectangle 3000,0 5999,1999',
    '-fill', rgb(QUARTERS.bottomLeft), '-draw', 'rectangle 0,2000 2999,3999',
    '-fill', rgb(QUARTERS.bottomRight), '-draw', 'rectangle 3000,2000 5999,3999',
    upright,
  ]);
  const exiftoolArgs = [];
  for (const file of STORED) {
    const target = path.join(dir, file.name);
    await run('convert', [upright, '-rotate', String(file.turn), '-quality', '90', target]);
    const thumb = path.join(dir, `${file.name}.thumb`);
    await run('convert', [target, '-thumbnail', '160x120', '-background', 'black', '-gravity', 'center', '-extent', '160x120', `jpeg:${thumb}`]);
    exiftoolArgs.push(`-Orientation#=${file.orientation}`);
    if (!file.bare) exiftoolArgs.push(`-ThumbnailImage<=${thumb}`);
    exiftoolArgs.push(target, '-execute');
  }
  await run('exiftool', ['-q', '-overwrite_original', ...exiftoolArgs.slice(0, -1)]);
  for (const file of STORED) rmSync(path.join(dir, `${file.name}.thumb`));
  rmSync(upright);
  return dir;
}

// Draws a picture (an <img> in the page, or fetched from a URL) and reads the colours at the
// middle of its four quarters.
const SAMPLE = `
  const [source, done] = [arguments[0], arguments[arguments.length - 1]];
  (async () => {
    let image = source;
    if (typeof source === 'string') {
      const response = await fetch(source);
      image = await createImageBitmap(await response.blob());
    }
    const width = image.naturalWidth ?? image.width;
    const height = image.naturalHeight ?? image.height;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const at = (x, y) => Array.from(context.getImageData(Math.floor(x * width), Math.floor(y * height), 1, 1).data.slice(0, 3));
    return {
      width, height,
      topLeft: at(0.25, 0.25), topRight: at(0.75, 0.25), bottomLeft: at(0.25, 0.75), bottomRight: at(0.75, 0.75),
    };
  })().then(done, (error) => done({ error: String(error) }));`;

function assertUpright(sample, what) {
  assert.equal(sample.error, undefined, `${what}: ${sample.error}`);
  assert.ok(sample.width > sample.height, `${what} is ${sample.width}x${sample.height}, not landscape`);
  for (const [corner, expected] of Object.entries(QUARTERS)) {
    const got = sample[corner];
    assert.ok(
      got.every((value, i) => Math.abs(value - expected[i]) <= 40),
      `${what}: ${corner} is rgb(${got}), expected rgb(${expected})`,
    );
  }
}

describe('grid thumbnails', () => {
  let home;
  let app;
  let folder;
  before(async () => {
    folder = await makeCameraFolder();
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
    const open = await app.driver.wait(until.elementLocated(By.xpath("//button[.//*[normalize-space()='Open photos']]")), 20000);
    await open.click();
    await app.chooseFolderInDialog(folder);
    await app.driver.wait(
      () =>
        app.driver.executeScript(
          `const pictures = [...document.querySelectorAll('.photo-tile-picture')];
           return pictures.length === arguments[0] && pictures.every((p) => p.dataset.shows === 'full');`,
          STORED.length,
        ),
      30000,
      'the tiles never all showed their decoded pictures',
    );
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('every tile shows its photo upright, as a reduced picture', async () => {
    const images = await app.driver.findElements(By.css('.photo-tile-picture img'));
    const html = await app.driver.executeScript(
      'return [...document.querySelectorAll(".photo-tile-picture")].map((p) => p.outerHTML).join(" | ")',
    );
    assert.equal(images.length, STORED.length, html);
    for (const image of images) {
      const sample = await app.driver.executeAsyncScript(SAMPLE, image);
      assertUpright(sample, `tile picture ${await image.getAttribute('src')}`);
      assert.ok(sample.width <= 1024, `the tile's picture is ${sample.width} wide, not reduced`);
    }
  });

  test('both stages of every photo come upright from the host', async () => {
    for (const file of STORED) {
      for (const stage of [1, 2]) {
        const url = `thumb://localhost/${encodeURIComponent(path.join(folder, file.name))}?size=256&stage=${stage}`;
        const sample = await app.driver.executeAsyncScript(SAMPLE, url);
        assertUpright(sample, `${file.name}, stage ${stage}`);
        assert.ok(sample.width <= 256, `${file.name}, stage ${stage}: ${sample.width} wide`);
      }
    }
  });

  test("a screen's first pictures come in one batch, each checked like its own URL", async () => {
    const line = (name) => `/${encodeURIComponent(name.startsWith('/') ? name : path.join(folder, name))}`;
    const answer = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       fetch('thumb://localhost/?size=256', { method: 'POST', body: arguments[0] })
         .then(async (r) => {
           const bytes = new Uint8Array(await r.arrayBuffer());
           let end = 0;
           while (end + 1 < bytes.length && !(bytes[end] === 10 && bytes[end + 1] === 10)) end++;
           const lines = new TextDecoder().decode(bytes.subarray(0, end)).split('\\n');
           const first = bytes.subarray(end + 2, end + 2 + Number(lines[0].split(' ')[4]));
           let binary = '';
           for (const b of first) binary += String.fromCharCode(b);
           const image = document.body.appendChild(new Image());
           image.src = 'data:image/jpeg;base64,' + btoa(binary);
           await image.decode();
           done({ status: r.status, lines: lines.map((l) => l.slice(0, l.lastIndexOf(' '))), first: image });
         }, (e) => done({ status: String(e) }));`,
      [line('turned-right.jpg'), line('no-thumbnail.jpg'), line(path.join(folder, '..', 'secret.jpg')), line('/etc/passwd')].join('\n'),
    );
    assert.equal(answer.status, 200);
    // Both were decoded by the tests before: at hand in memory or in the shared folders.
    assert.deepEqual(answer.lines.slice(1), ['200 2 6000x4000 image/jpeg', '403 - 0x0 -', '403 - 0x0 -']);
    assert.match(answer.lines[0], /^200 [12] 6000x4000 image\/jpeg$/);
    assertUpright(await app.driver.executeAsyncScript(SAMPLE, answer.first), 'turned-right.jpg in a batch');
    await app.driver.executeScript('arguments[0].remove()', answer.first);
  });

  test('a thumbnail outside the picked folder is refused', async () => {
    const status = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       fetch(arguments[0]).then((r) => done(r.status), (e) => done(String(e)));`,
      `thumb://localhost/${encodeURIComponent(path.join(folder, '..', 'secret.jpg'))}?size=256&stage=1`,
    );
    assert.equal(status, 403);
  });
});
