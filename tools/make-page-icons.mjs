// Renders packaging/pixlore.svg into the page icons under assets/public/: the PNG icons the
// entry page declares and favicon.ico with nine PNG-compressed sizes, so page and window match.
// Run it after changing the picture: node tools/make-page-icons.mjs (needs gdk-pixbuf-thumbnailer).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const root = path.join(path.dirname(new URL(import.meta.url).pathname), '..');
const svg = path.join(root, 'packaging/pixlore.svg');
const out = path.join(root, 'assets/public');
const work = mkdtempSync(path.join(tmpdir(), 'pixlore-page-icons-'));

function render(size) {
  const file = path.join(work, `${size}.png`);
  execFileSync('gdk-pixbuf-thumbnailer', ['-s', String(size), svg, file]);
  const png = readFileSync(file);
  if (png.readUInt32BE(16) !== size || png.readUInt32BE(20) !== size) {
    throw new Error(`rendering at ${size} px gave another size`);
  }
  return png;
}

// ICO whose entries are PNG images; a width or height of 256 is written as 0.
function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, i) => {
    const entry = 6 + 16 * i;
    header.writeUInt8(size % 256, entry);
    header.writeUInt8(size % 256, entry + 1);
    header.writeUInt16LE(1, entry + 4);
    header.writeUInt16LE(32, entry + 6);
    header.writeUInt32LE(png.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map((image) => image.png)]);
}

const icoSizes = [256, 128, 96, 72, 64, 48, 32, 24, 16];
const png = Object.fromEntries(icoSizes.map((size) => [size, render(size)]));
for (const size of [128, 96, 32, 16]) {
  writeFileSync(path.join(out, `icons/favicon-${size}x${size}.png`), png[size]);
}
writeFileSync(path.join(out, 'favicon.ico'), ico(icoSizes.map((size) => ({ size, png: png[size] }))));
rmSync(work, { recursive: true, force: true });
