// Names that are not UTF-8: the host sends each byte that is not text as the lone surrogate
// U+DC80..U+DCFF; the page shows it as U+FFFD and keeps the name itself for every use.
import { describe, expect, it } from 'vitest';
import { encodePathSegment, shownName } from 'library/paths';
import { mergeTagFile, parseTagFile, serializeTagFile } from 'library/tagFileText';
import { Photo } from 'library/types';
import { writesSettled } from 'library/host';
import { savePhotosTo } from 'library/saving';
import { batch, openLibrary } from './libraryFixture';

const LATIN1 = 'caf\udce9.jpg'; // the bytes "caf\xe9.jpg"

describe('a name that is not UTF-8', () => {
  it.each([
    ['valid text stays', 'café 📷.jpg', 'café 📷.jpg', 'caf%C3%A9%20%F0%9F%93%B7.jpg'],
    ['a byte', LATIN1, 'caf\ufffd.jpg', 'caf%E9.jpg'],
    ['bytes side by side', '\udcc3\udca9', '\ufffd\ufffd', '%C3%A9'],
    ['between characters', 'é\udcffé', 'é\ufffdé', '%C3%A9%FF%C3%A9'],
    ['a surrogate that is no byte', 'a\udc41\ud800', 'a\ufffd\ufffd', 'a%EF%BF%BD%EF%BF%BD'],
  ])('%s: shown and addressed', (_, name, shown, segment) => {
    expect(shownName(name)).toBe(shown);
    expect(encodePathSegment(name)).toBe(segment);
  });

  it('keeps its labels in the tag file under the JSON escape of its byte, as text that is valid UTF-8', () => {
    const photos = [new Photo(`/p/${LATIN1}`, LATIN1), new Photo('/p/caf\udce8.jpg', 'caf\udce8.jpg'), new Photo('/p/é.jpg', 'é.jpg')];
    photos[0].tags = ['latin'];
    photos[1].color = 'f44336';
    photos[2].tags = ['utf8'];
    const text = serializeTagFile(photos);
    expect(text).toBe(
      '{"files":[{"name":"caf\\udce9.jpg","tags":["latin"]},{"name":"caf\\udce8.jpg","tags":[],"color":"f44336"},' +
        '{"name":"é.jpg","tags":["utf8"]}]}',
    );
    // What the host writes and reads back: UTF-8 bytes, nothing replaced.
    const reread = new TextDecoder('utf-8', { fatal: true }).decode(new TextEncoder().encode(text));
    const fresh = [new Photo(`/p/${LATIN1}`, LATIN1), new Photo('/p/caf\udce8.jpg', 'caf\udce8.jpg'), new Photo('/p/é.jpg', 'é.jpg')];
    mergeTagFile('/p', fresh, parseTagFile(reread).document);
    expect(fresh.map((photo) => [photo.tags, photo.color])).toEqual([
      [['latin'], undefined],
      [[], 'f44336'],
      [['utf8'], undefined],
    ]);
  });

  it('keeps its labels across a reload and is saved to another folder under its own name', async () => {
    const { host, store } = await openLibrary('/d\udce9j\udce0', [LATIN1, 'b.jpg']);
    host.file(`/d\udce9j\udce0/${LATIN1}`, 'latin-1 photo');
    await batch(() => {
      store.toggleSelect(LATIN1);
      store.toggleColorPhotos('f44336');
    });
    await store.loadPhotos('/d\udce9j\udce0');
    expect(store.state.photos.find((photo) => photo.name === LATIN1)?.color).toBe('f44336');

    host.folder('/backup');
    await savePhotosTo('/backup', store.state.photos);
    await writesSettled();
    expect(host.text(`/backup/${LATIN1}`)).toBe('latin-1 photo');
    expect(host.text('/backup/.pixlore')).toBe('{"files":[{"name":"caf\\udce9.jpg","tags":[],"color":"f44336"}]}');
  });
});
