import { beforeAll, afterAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { readMetadata, MetadataError, type ExifTag, type ExifTags } from 'library/metadata';
import { gpsPosition } from 'library/gpsPosition';
import { xmlParser } from 'library/xmlParser';

let folder: string;

beforeAll(() => {
  folder = mkdtempSync(path.join(tmpdir(), 'pixlore-metadata-'));
  execFileSync(path.join(__dirname, '../fixtures/make-images.sh'), [folder]);
}, 120_000);
afterAll(() => rmSync(folder, { recursive: true, force: true }));

function bytesOf(name: string): ArrayBuffer {
  const file = readFileSync(path.join(folder, name));
  return file.buffer.slice(file.byteOffset, file.byteOffset + file.byteLength) as ArrayBuffer;
}

describe('readMetadata', () => {
  it.each(['photo.gif', 'drawing.svg', 'header-only.jpg'])('fails for %s', (name) => {
    expect(() => readMetadata(bytesOf(name))).toThrow(MetadataError);
  });

  it.each([
    ['plain.jpg', ['Bits Per Sample', 'Image Height', 'Image Width', 'Color Components', 'Subsampling', 'JFIF Version']],
    ['photo.png', ['Image Width', 'Image Height', 'Bit Depth', 'Color Type', 'Compression', 'Filter', 'Interlace']],
  ])('lists the header fields of %s first and drops the file type', (name, first) => {
    const tags = readMetadata(bytesOf(name));
    expect(Object.keys(tags).slice(0, first.length)).toEqual(first);
    expect(tags).not.toHaveProperty('FileType');
  });

  it('keeps a repeated keyword as a list of entries and a single one as an entry', () => {
    const repeated = readMetadata(bytesOf('keywords.jpg')).Keywords as ExifTag[];
    expect(repeated.map((entry) => entry.description)).toEqual(['harbour', 'sunset']);
    expect((readMetadata(bytesOf('keyword-one.jpg')).Keywords as ExifTag).description).toBe('harbour');
  });

  it('keeps a line break inside a description', () => {
    expect((readMetadata(bytesOf('description.jpg')).ImageDescription as ExifTag).description).toBe('first line\nsecond line');
  });

  it('gives GPS coordinates as unsigned decimal numbers', () => {
    const tags = readMetadata(bytesOf('gps-south-west.jpg'));
    expect((tags.GPSLatitude as ExifTag).description).toBe(22.9);
    expect((tags.GPSLatitudeRef as ExifTag).description).toBe('South latitude');
  });
});

describe('gpsPosition on photos', () => {
  // The worker reads XMP with its own XML parser; the page's DOMParser must give the same.
  it.each([
    ['the page', undefined],
    ['the worker', xmlParser()],
  ])('an XMP position in text replaces the EXIF one, read as in %s', (_, parser) => {
    const tags = readMetadata(bytesOf('gps-xmp.jpg'), parser);
    expect((tags.GPSLatitude as ExifTag).description).toBe('22.9S');
    expect(gpsPosition(tags)).toBeNull();
  });

  it.each([
    ['gps-south-west.jpg', { lat: -22.9, lng: -43.2 }],
    ['gps-north-east.jpg', { lat: 22.9, lng: 43.2 }],
    ['gps-zero.jpg', null],
    ['gps-xmp.jpg', null],
    ['truncated.jpg', null],
    ['plain.jpg', null],
  ])('%s → %o', (name, position) => {
    expect(gpsPosition(readMetadata(bytesOf(name)))).toEqual(position);
  });
});

describe('gpsPosition rules', () => {
  const at = (lat: unknown, lng: unknown, extra: ExifTags = {}): ExifTags => ({
    GPSLatitude: { value: null, description: lat as string },
    GPSLongitude: { value: null, description: lng as string },
    ...extra,
  });
  it.each<[string, ExifTags, { lat: number; lng: number } | null]>([
    ['decimal texts, white space aside', at(' 22.9 ', '\t43.2\n'), { lat: 22.9, lng: 43.2 }],
    ['a text with a hemisphere letter', at('22.9S', 43.2), null],
    ['a text with a comma', at('22,9', 43.2), null],
    ['an empty description', at('', 43.2), null],
    ['a missing description', at(undefined, 43.2), null],
    ['a zero longitude', at(22.9, 0), null],
    ['a zero longitude as text', at(22.9, '0.0'), null],
    ['not a number', at(Number.NaN, 43.2), null],
    ['an infinite number', at(22.9, '1e999'), null],
    ['references read from the first letter', at(1, 2, { GPSLatitudeRef: { value: ['S'] }, GPSLongitudeRef: { value: ['W'] } }), { lat: -1, lng: -2 }],
    ['other references leave the sign', at(1, 2, { GPSLatitudeRef: { value: ['N'] }, GPSLongitudeRef: { value: ['X'] } }), { lat: 1, lng: 2 }],
    ['a latitude given as a list of entries', { ...at(1, 2), GPSLatitude: [{ value: 1, description: 1 }] }, null],
    ['no longitude at all', { GPSLatitude: { value: null, description: 1 } }, null],
  ])('%s', (_, exif, position) => {
    expect(gpsPosition(exif)).toEqual(position);
  });
});
