import { describe, expect, test } from 'vitest';
import { parsePhotoSize, pictureKind, thumbnailSize, thumbnailUrl } from 'library/thumbnails';

describe('thumbnails', () => {
  test.each([
    [100, 1, 128],
    [128, 1, 128],
    [129, 1, 192],
    [150, 2, 384],
    [180.4, 1.5, 384],
    [700, 2, 1536],
    [3000, 2, 4096],
    [100, 0, 128],
  ])('a tile %d px wide at ratio %d asks for %d device pixels', (width, ratio, size) => {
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
});
