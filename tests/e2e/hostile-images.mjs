// Hostile images for the end-to-end tests and benchmarks, made from scratch: files that lie about
// their size or their type, or are cut short, beside ordinary photos that must still draw.
//
//   await makeHostileImages(dir)            // the whole corpus → { hostile: [names], ordinary: [names] }
//   await writeHugePng(file, 20000, 20000)  // a plain white PNG of that size, about 1 MB for 20000²
//
// Run as a script to write the corpus into a folder: node tests/e2e/hostile-images.mjs <folder>
import { execFile } from 'node:child_process';
import { closeSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { constants, crc32, deflateRawSync } from 'node:zlib';

const run = promisify(execFile);

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

// Adler-32 of `count` copies of `bytes`, as zlib ends its stream with it: one pass over
// `bytes` gives its sum and its weighted sum, and each copy then updates both at once.
function adler32Repeated(bytes, count) {
  const mod = 65521;
  const n = bytes.length;
  let sum = 0;
  let weighted = 0;
  bytes.forEach((byte, i) => {
    sum = (sum + byte) % mod;
    weighted = (weighted + ((n - i) % mod) * byte) % mod;
  });
  let a = 1;
  let b = 0;
  for (let i = 0; i < count; i++) {
    b = (b + (n % mod) * a + weighted) % mod;
    a = (a + sum) % mod;
  }
  return ((b << 16) | a) >>> 0;
}

// An RGB PNG of one colour (a 20000 x 20000 one is 1.2 GB of pixels and about 1.2 MB on disk).
// Its rows are compressed in runs of 100, each flushed so the compressed run repeats as it is.
export async function writeHugePng(file, width, height, rgb = [255, 255, 255]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set(rgb, 1 + x * 3);
  const run = 100;
  const compress = (rows) =>
    deflateRawSync(Buffer.concat(Array(rows).fill(row)), { level: 9, finishFlush: constants.Z_FULL_FLUSH });
  const block = compress(run);
  const parts = [Buffer.from([0x78, 0xda])];
  for (let y = 0; y + run <= height; y += run) parts.push(block);
  if (height % run) parts.push(compress(height % run));
  const check = Buffer.alloc(4);
  check.writeUInt32BE(adler32Repeated(row, height), 0);
  parts.push(Buffer.from([0x03, 0x00]), check);
  const fd = openSync(file, 'w');
  try {
    writeSync(fd, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    writeSync(fd, chunk('IHDR', header));
    writeSync(fd, chunk('IDAT', Buffer.concat(parts)));
    writeSync(fd, chunk('IEND', Buffer.alloc(0)));
  } finally {
    closeSync(fd);
  }
}

// Rewrites the size in a JPEG's frame header (SOF0 or SOF2), leaving the image data as it is.
function declareJpegSize(bytes, width, height) {
  for (let i = 2; i + 9 < bytes.length; ) {
    if (bytes[i] !== 0xff) throw new Error('JPEG marker expected');
    const marker = bytes[i + 1];
    if (marker === 0xc0 || marker === 0xc1 || marker === 0xc2) {
      bytes.writeUInt16BE(height, i + 5);
      bytes.writeUInt16BE(width, i + 7);
      return bytes;
    }
    i += 2 + bytes.readUInt16BE(i + 2);
  }
  throw new Error('no frame header');
}

// A Targa header declaring 30000 x 30000 pixels, run-length encoded, and a few packets of data.
function targa() {
  const header = Buffer.alloc(18);
  header[2] = 10; // RLE true colour
  header.writeUInt16LE(30000, 12);
  header.writeUInt16LE(30000, 14);
  header[16] = 24;
  header[17] = 0x20; // top-left origin
  const packets = Buffer.alloc(64 * 4);
  for (let i = 0; i < 64; i++) packets.set([0xff, 0x20, 0x40, 0xc0], i * 4);
  return Buffer.concat([header, packets]);
}

// Names that must draw (`ordinary`) and names that must not bring the program down (`hostile`).
export async function makeHostileImages(dir) {
  const at = (name) => path.join(dir, name);
  const scratch = at('.scratch.jpg');

  // Ordinary photos: a camera-like JPEG with an EXIF thumbnail, a small PNG and a PNG the host
  // must reduce.
  await run('convert', ['-size', '1200x900', 'gradient:#c04020-#2040c0', '-quality', '85', at('ordinary.jpg')]);
  await run('convert', ['-size', '160x120', 'xc:#c04020', '-quality', '80', scratch]);
  await run('exiftool', ['-q', '-overwrite_original', `-ThumbnailImage<=${scratch}`, at('ordinary.jpg')]);
  await run('convert', ['-size', '300x200', 'xc:seagreen', at('ordinary-small.png')]);
  await run('convert', ['-size', '3000x2000', 'gradient:gold-navy', at('ordinary-large.png')]);

  // An EXIF thumbnail whose frame header declares 65500 x 65500, in an ordinary 640 x 480 photo.
  await run('convert', ['-size', '640x480', 'xc:teal', '-quality', '85', at('exif-thumbnail-65500.jpg')]);
  await run('convert', ['-size', '160x120', 'xc:orange', '-quality', '80', scratch]);
  writeFileSync(scratch, declareJpegSize(readFileSync(scratch), 65500, 65500));
  await run('exiftool', ['-q', '-overwrite_original', `-ThumbnailImage<=${scratch}`, at('exif-thumbnail-65500.jpg')]);

  // A JPEG cut off at 40 % of its bytes.
  await run('convert', ['-size', '1600x1200', 'plasma:fractal', '-seed', '7', '-quality', '85', scratch]);
  const whole = readFileSync(scratch);
  writeFileSync(at('truncated.jpg'), whole.subarray(0, Math.floor(whole.length * 0.4)));

  // A progressive JPEG declaring 65500 x 65500 pixels (its scans hold 320 x 240).
  await run('convert', ['-size', '320x240', 'xc:purple', '-interlace', 'JPEG', '-quality', '80', scratch]);
  writeFileSync(at('progressive-65500.jpg'), declareJpegSize(readFileSync(scratch), 65500, 65500));

  writeFileSync(at('targa.png'), targa());
  writeFileSync(at('empty.png'), '');
  writeFileSync(at('empty.jpg'), '');
  await writeHugePng(at('huge-20000.png'), 20000, 20000);
  // The same bytes under a name the host hands to the web view as they are.
  writeFileSync(at('png-named.gif'), readFileSync(at('huge-20000.png')));
  rmSync(scratch);

  return {
    ordinary: ['ordinary.jpg', 'ordinary-small.png', 'ordinary-large.png'],
    hostile: ['exif-thumbnail-65500.jpg', 'truncated.jpg', 'progressive-65500.jpg', 'targa.png', 'empty.png', 'empty.jpg', 'huge-20000.png', 'png-named.gif'],
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dir = process.argv[2];
  if (!dir) throw new Error('usage: node tests/e2e/hostile-images.mjs <folder>');
  console.log(await makeHostileImages(dir));
}
