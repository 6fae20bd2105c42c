import { describe, expect, it } from 'vitest';
import { serializeTagFile } from 'library/tagFileText';
import { Photo } from 'library/types';

function photo(name: string, labels: Partial<Pick<Photo, 'tags' | 'emoji' | 'color' | 'selected'>> = {}): Photo {
  return Object.assign(new Photo(`/p/${name}`, name), labels);
}

describe('tag file text', () => {
  it.each([
    ['plain text', 'abc', '"abc"'],
    ['quote and backslash', 'a"b\\c', '"a\\"b\\\\c"'],
    ['short control escapes', '\b\t\n\f\r', '"\\b\\t\\n\\f\\r"'],
    ['other controls as lower-case \\u', '\u0000\u001f\u000b', '"\\u0000\\u001f\\u000b"'],
    ['slash, DEL and non-ASCII raw', '/\u007fé€😀', '"/\u007fé€😀"'],
    ['line and paragraph separators raw', '\u2028\u2029', '"\u2028\u2029"'],
    ['lone high surrogate', 'a\ud83dz', '"a\\ud83dz"'],
    ['lone low surrogate', '\ude00x', '"\\ude00x"'],
    ['high surrogate at the end', 'x\ud83d', '"x\\ud83d"'],
    ['reversed pair', '\ude00\ud83d', '"\\ude00\\ud83d"'],
    ['two highs then a low', '\ud83d\ud83d\ude00', '"\\ud83d\ud83d\ude00"'],
  ])('escapes only what JSON requires: %s', (_, text, expected) => {
    expect(serializeTagFile([photo(text, { tags: [text] })])).toBe(`{"files":[{"name":${expected},"tags":[${expected}]}]}`);
    expect(JSON.parse(expected)).toBe(text);
  });

  it.each<[string, Photo[], string]>([
    ['no photos', [], '{"files":[]}'],
    ['unlabelled and selected photos left out', [photo('a.jpg', { selected: true }), photo('b.jpg', { emoji: 0, color: '' })], '{"files":[]}'],
    ['tags in the photo order', [photo('a.jpg', { tags: ['z', 'a'] })], '{"files":[{"name":"a.jpg","tags":["z","a"]}]}'],
    ['only a colour', [photo('a.jpg', { color: 'f44336' })], '{"files":[{"name":"a.jpg","tags":[],"color":"f44336"}]}'],
    ['only an emoji', [photo('a.jpg', { emoji: 128077 })], '{"files":[{"name":"a.jpg","tags":[],"emoji":128077}]}'],
    ['members in order', [photo('a.jpg', { color: 'ffeb3b', tags: ['t'], emoji: 128076 })], '{"files":[{"name":"a.jpg","tags":["t"],"emoji":128076,"color":"ffeb3b"}]}'],
    ['null and unset values written as held', [photo('a.jpg', { tags: ['t'], emoji: null, color: null })], '{"files":[{"name":"a.jpg","tags":["t"],"emoji":null,"color":null}]}'],
    ['zero and empty text written as held', [photo('a.jpg', { tags: ['t'], emoji: 0, color: '' })], '{"files":[{"name":"a.jpg","tags":["t"],"emoji":0,"color":""}]}'],
    ['photo order kept', [photo('b.jpg', { tags: ['x'] }), photo('c.jpg'), photo('a.jpg', { tags: ['y'] })], '{"files":[{"name":"b.jpg","tags":["x"]},{"name":"a.jpg","tags":["y"]}]}'],
    ['non-ASCII names and tags raw', [photo('café "1".jpg', { tags: ['Ünï', 'a/b'] })], '{"files":[{"name":"café \\"1\\".jpg","tags":["Ünï","a/b"]}]}'],
  ])('%s', (_, photos, expected) => {
    expect(serializeTagFile(photos)).toBe(expected);
  });
});
