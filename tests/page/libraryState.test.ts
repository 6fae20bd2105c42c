import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { compareDefault } from 'library/order';
import { photoFileUrl } from 'library/paths';
import * as settings from 'library/settings';
import { FakeHost, installFakeHost, settle } from './fakeHost';

const DIR = '/pics';
let host: FakeHost;
let store: PhotosStore;

beforeEach(() => {
  host = installFakeHost();
  setActivePinia(createPinia());
  store = usePhotosStore();
});

afterEach(() => vi.restoreAllMocks());

async function openWith(entries: object[]): Promise<void> {
  const names = entries.map((_, i) => `${i}.jpg`);
  host.photoFolder(DIR, names).file(`${DIR}/.pixlore`, JSON.stringify(entries.map((e, i) => ({ name: names[i], tags: [], ...e }))));
  await store.loadPhotos(DIR);
}

describe('state before any folder', () => {
  it('is empty', () => {
    const { photos, dir, tags, preview, settings: s } = store.state;
    expect({ photos, dir, tags, preview, s }).toEqual({ photos: [], dir: null, tags: [], preview: null, s: { photosGridColNum: 4 } });
    expect([store.photosTags, store.photosColors, store.photosEmojis, store.filteredPhotos]).toEqual([[], [], [], []]);
  });
});

describe('derived lists', () => {
  it.each<[string, object[], keyof PhotosStore, unknown[]]>([
    ['tags sorted on code units', [{ tags: ['b'] }, { tags: ['B', 'a'] }, { tags: ['b'] }], 'photosTags', ['B', 'a', 'b']],
    ['emojis sorted by decimal text', [{ emoji: 128169 }, { emoji: 128076 }, { emoji: 128169 }], 'photosEmojis', [128076, 128169]],
    ['unset emojis left out', [{ emoji: 0 }, { emoji: null }, { emoji: 128077 }], 'photosEmojis', [128077]],
    ['colours distinct and sorted', [{ color: 'ffeb3b' }, { color: '4caf50' }, { color: 'ffeb3b' }], 'photosColors', ['4caf50', 'ffeb3b']],
    ['unset colours left out', [{ color: '' }, { color: null }, { color: 'f44336' }], 'photosColors', ['f44336']],
  ])('%s', async (_, entries, list, expected) => {
    await openWith(entries);
    expect(store[list]).toEqual(expected);
  });

  it('follow changes to the photos and hand out the photo records themselves', async () => {
    await openWith([{ tags: ['x'] }, {}]);
    store.state.photos[1].tags = ['Zoo', 'apple'];
    expect(store.photosTags).toEqual(['Zoo', 'apple', 'x']);
    store.filteredPhotos[0].selected = true;
    expect(store.state.photos[0].selected).toBe(true);
  });
});

describe('default order', () => {
  it.each<[string | number, string | number, number]>([
    ['B', 'a', -1],
    ['Zoo', 'apple', -1],
    [10, 9, -1],
    ['a', 'a', 0],
    ['é', 'z', 1],
    ['\uffff', '😀', 1],
  ])('%s against %s', (a, b, sign) => {
    expect(Math.sign(compareDefault(a, b))).toBe(sign);
  });
});

describe('addTag', () => {
  it.each<[string, string[], string[], string[]]>([
    ['appends new tags, unsorted', [], ['b', 'a'], ['b', 'a']],
    ['ignores one differing only in case', ['Cat'], ['cat', 'CAT'], ['Cat']],
    ['adds the empty tag once', [], ['', ''], ['']],
    ['folds with the full lower-case mapping', ['İ'], ['i̇', 'ΣΑΣ', 'σας'], ['İ', 'ΣΑΣ']],
  ])('%s', (_, start, added, expected) => {
    store.replaceKnownTags(start);
    for (const tag of added) store.addTag(tag);
    expect(store.state.tags).toEqual(expected);
  });

  it('puts a new list in place only when it adds', () => {
    store.addTag('x');
    const list = store.state.tags;
    store.addTag('X');
    expect(store.state.tags).toBe(list);
  });

  it('starts afresh after reset', () => {
    store.addTag('x');
    store.reset();
    store.addTag('X');
    expect(store.state.tags).toEqual(['X']);
  });
});

describe('palettes', () => {
  it.each<[string, number | null]>([
    ['ok', 128076],
    ['OK', null],
    ['rofl', 129315],
    ['', null],
  ])('getEmojiCode(%j)', (text, code) => {
    expect(store.getEmojiCode(text)).toBe(code);
  });

  it('expose the five colours and eight emojis in order', () => {
    expect(store.colorHexList).toEqual(['f44336', 'ff9800', 'ffeb3b', 'cddc39', '4caf50']);
    expect(store.emojiList.map((e) => e.code)).toEqual([129315, 128519, 129322, 129324, 128169, 128077, 128078, 128076]);
  });
});

describe('automatic save of the settings', () => {
  it.each<[string, (s: PhotosStore) => void, number]>([
    ['a changed field', (s) => (s.state.settings.photosGridColNum = 6), 1],
    ['the current value again', (s) => (s.state.settings.photosGridColNum = 4), 0],
    ['a new record with equal content', (s) => (s.state.settings = { photosGridColNum: 4 }), 1],
    ['two changes in one batch', (s) => {
      s.state.settings.photosGridColNum = 2;
      s.state.settings.photosGridColNum = 3;
    }, 1],
  ])('%s', async (_, change, saves) => {
    const save = vi.spyOn(settings, 'saveSettings').mockResolvedValue();
    change(store);
    await settle();
    expect(save).toHaveBeenCalledTimes(saves);
    if (saves) expect(save).toHaveBeenLastCalledWith({ ...store.state.settings });
  });

  it('only logs a failed save', async () => {
    vi.spyOn(settings, 'saveSettings').mockRejectedValue(new Error('disk full'));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    store.state.settings.photosGridColNum = 5;
    await settle();
    expect(errors).toHaveBeenCalledTimes(1);
    expect(store.state.settings.photosGridColNum).toBe(5);
  });
});

describe('photoFileUrl', () => {
  it.each<[string, string, string]>([
    ['Linux', '/home/me/a b/ü#1.jpg', 'asset://localhost/%2Fhome%2Fme%2Fa%20b%2F%C3%BC%231.jpg'],
    ['Linux', "/x/-_.!~*'().jpg", "asset://localhost/%2Fx%2F-_.!~*'().jpg"],
    ['Windows NT 10.0', 'C:\\Pics\\a.jpg', 'https://asset.localhost/C%3A%5CPics%5Ca.jpg'],
    // The bytes of a name that is not UTF-8 (caf\xe9.jpg in a folder d\xe9j\xe0) as they are.
    ['Linux', '/d\udce9j\udce0/caf\udce9.jpg', 'asset://localhost/%2Fd%E9j%E0%2Fcaf%E9.jpg'],
  ])('under %s', (system, path, url) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(`Mozilla/5.0 (${system})`);
    expect(photoFileUrl(path)).toBe(url);
  });
});
