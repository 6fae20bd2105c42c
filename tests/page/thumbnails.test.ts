import { describe, expect, test } from 'vitest';
import {
  batchBody,
  parseBatchAnswer,
  parsePhotoSize,
  pictureKind,
  quickPictureOf,
  thumbnailSize,
  thumbnailUrl,
} from 'library/thumbnails';

const bytesOf = (text: string) => new TextEncoder().encode(text);

describe('thumbnails', () => {
  test.each([
    [100, 1, 100],
    [128, 1, 128],
    [129.2, 1, 130],
    [150, 2, 300],
    [180.4, 1.5, 271],
    [700, 2, 1400],
    [3000, 2, 4096],
    [100, 0, 100],
    [0, 1, 1],
  ])('a tile %d px wide at ratio %d asks for %d device pixels, the size it shows', (width, ratio, size) => {
    expect(thumbnailSize(width, ratio)).toBe(size);
  });

  test.each([
    ['/p/a.jpg', 'jpeg'],
    ['/p/b.JPEG', 'jpeg'],
    ['/p/c.Png', 'png'],
    ['/p/d.gif', 'file'],
    ['/p/e.svg', 'file'],
    ['/p.jpg/noext', 'file'],
  ])('%s is shown as %s', (path, kind) => {
    expect(pictureKind(path)).toBe(kind);
  });

  test('the URL carries the whole path as one segment', () => {
    expect(thumbnailUrl('/home/me/50% off/a b#1.jpg', 256, 1)).toBe(
      'thumb://localhost/%2Fhome%2Fme%2F50%25%20off%2Fa%20b%231.jpg?size=256&stage=1',
    );
    expect(thumbnailUrl('/p/caf\udce9.jpg', 128, 2)).toBe('thumb://localhost/%2Fp%2Fcaf%E9.jpg?size=128&stage=2');
  });

  test.each([
    ['6000x4000', { width: 6000, height: 4000 }],
    ['4000x6000', { width: 4000, height: 6000 }],
    ['0x10', null],
    ['12', null],
    ['', null],
    [null, null],
  ])('photo size header %s', (header, size) => {
    expect(parsePhotoSize(header)).toEqual(size);
  });

  test('a batch names each photo by its URL path, one a line', () => {
    expect(batchBody(['/p/a b.jpg', '/p/new\nline.jpg'])).toBe('/%2Fp%2Fa%20b.jpg\n/%2Fp%2Fnew%0Aline.jpg');
  });

  test('a batch answer gives each photo its entry and bytes, in order', () => {
    const answer = bytesOf('200 1 6000x4000 image/jpeg 5\n204 - 0x0 - 0\n422 - 0x0 - 0\n200 2 0x0 image/png 2\n\nAB\n\nCDE');
    const entries = parseBatchAnswer(answer.buffer, 4);
    expect(entries.map((e) => [e.status, e.stage, e.photoSize, e.type, new TextDecoder().decode(e.bytes)])).toEqual([
      [200, 1, { width: 6000, height: 4000 }, 'image/jpeg', 'AB\n\nC'],
      [204, 1, null, '-', ''],
      [422, 1, null, '-', ''],
      [200, 2, null, 'image/png', 'DE'],
    ]);
    expect(entries.map((e) => quickPictureOf(e).kind)).toEqual(['picture', 'alone', 'refused', 'picture']);
  });

  test.each([
    ['no end of the head', '200 1 1x1 image/jpeg 1\nA', 1],
    ['fewer lines than photos', '200 1 1x1 image/jpeg 1\n\nA', 2],
    ['more bytes than sent', '200 1 1x1 image/jpeg 9\n\nA', 1],
    ['a short line', '200 1 image/jpeg 1\n\nA', 1],
  ])('a batch answer with %s is refused', (_, text, count) => {
    expect(() => parseBatchAnswer(bytesOf(text).buffer, count)).toThrow();
  });
});
