// Renders packaging/pixlore.svg into every icon file, so window, launcher and page match:
// under packaging/icons/ the hicolor PNG sizes, the build's 32x32 / 128x128 / 128x128@2x PNGs,
// icon.ico and icon.icns; under assets/public/ the page's PNG icons and its nine-size favicon.ico.
// Run it after changing the picture: node packaging/make-icons.mjs (needs gdk-pixbuf-thumbnailer).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const svg = path.join(here, 'pixlore.svg');
const out = path.join(here, 'icons');
const page = path.join(here, '../assets/public');
const work = mkdtempSync(path.join(tmpdir(), 'pixlore-icons-'));

function render(size) {
  const file = path.join(work, `${size}.png`);
  execFileSync('gdk-pixbuf-thumbnailer', ['-s', String(size), svg, file]);
  const png = readFileSync(file);
  if (png.readUInt32BE(16) !== size || png.readUInt32BE(20) !== size) {
    throw new Error(`rendering at ${size} px gave another size`);
  }
  return png;
}

// ICO: a directory of PNG-compressed images (allowed since Windows Vista for every size).
function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, i) => {
    const entry = 6 + 16 * i;
    header.writeUInt8(size >= 256 ? 0 : size, entry);
    header.writeUInt8(size >= 256 ? 0 : size, entry + 1);
    header.writeUInt16LE(1, entry + 4); // colour planes
    header.writeUInt16LE(32, entry + 6); // bits per pixel
    header.writeUInt32LE(png.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map((i) => i.png)]);
}

// ICNS: 'icns' + total length, then typed chunks of PNG data.
function icns(chunks) {
  const parts = chunks.map(({ type, png }) => {
    const head = Buffer.alloc(8);
    head.write(type, 0, 'latin1');
    head.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([head, png]);
  });
  const head = Buffer.alloc(8);
  head.write('icns', 0, 'latin1');
  head.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([head, ...parts]);
}

const sizes = [16, 24, 32, 48, 64, 72, 96, 128, 256, 512, 1024];
const png = Object.fromEntries(sizes.map((s) => [s, render(s)]));

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
for (const s of [16, 24, 32, 48, 64, 128, 256]) writeFileSync(path.join(out, `${s}x${s}.png`), png[s]);
writeFileSync(path.join(out, '128x128@2x.png'), png[256]);
writeFileSync(
  path.join(out, 'icon.ico'),
  ico([16, 24, 32, 48, 64, 256].map((size) => ({ size, png: png[size] }))),
);
writeFileSync(
  path.join(out, 'icon.icns'),
  icns([
    { type: 'icp4', png: png[16] },
    { type: 'icp5', png: png[32] },
    { type: 'icp6', png: png[64] },
    { type: 'ic07', png: png[128] },
    { type: 'ic08', png: png[256] },
    { type: 'ic09', png: png[512] },
    { type: 'ic10', png: png[1024] },
    { type: 'ic11', png: png[32] },
    { type: 'ic12', png: png[64] },
    { type: 'ic13', png: png[256] },
    { type: 'ic14', png: png[512] },
  ]),
);
for (const s of [128, 96, 32, 16]) writeFileSync(path.join(page, `icons/favicon-${s}x${s}.png`), png[s]);
writeFileSync(
  path.join(page, 'favicon.ico'),
  ico([256, 128, 96, 72, 64, 48, 32, 24, 16].map((size) => ({ size, png: png[size] }))),
);
rmSync(work, { recursive: true, force: true });
