import { describe, expect, it } from 'vitest';
import { exifRows, exifRowText } from 'library/exifRows';
import type { ExifTags } from 'library/exifTags';

describe('exifRows', () => {
  it.each<[string, ExifTags, string[]]>([
    ['an integer zero has no row, a text zero has one', { ISO: { value: 0, description: 0 }, ExposureBias: { value: [0, 1], description: '0' } }, ['ExposureBias: 0']],
    ['empty and missing descriptions have no row', { A: { value: 1, description: '' }, B: { value: 1 }, C: { value: 1, description: null } }, []],
    ['a list of entries has no row', { Keywords: [{ value: 'a', description: 'a' }, { value: 'b', description: 'b' }] }, []],
    [
      'numbers in their shortest round-trip form',
      { GPSLatitude: { value: 0, description: 22.9 }, GPSLongitude: { value: 0, description: 51.505833333333335 }, Width: { value: 4000, description: 4000 } },
      ['GPSLatitude: 22.9', 'GPSLongitude: 51.505833333333335', 'Width: 4000'],
    ],
    ['texts kept as they are, line breaks and spaces included', { ImageDescription: { value: '', description: ' first line\nsecond ' } }, ['ImageDescription:  first line\nsecond ']],
    ['the mapping order is kept', { Zeta: { value: 1, description: 'z' }, Alpha: { value: 1, description: 'a' } }, ['Zeta: z', 'Alpha: a']],
  ])('%s', (_, exif, texts) => {
    expect(exifRows(exif).map(exifRowText)).toEqual(texts);
  });
});
