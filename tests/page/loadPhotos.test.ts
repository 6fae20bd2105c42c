import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { readPhotoDir } from 'library/photoFolder';
import { readTagFile } from 'library/tagFile';
import { openStartFolder } from 'library/startFolder';
import { onNotice, type Notice } from 'library/notices';
import type { FolderEntry } from 'library/host';
import { FakeHost, installFakeHost, settle } from './fakeHost';

const DIR = '/pics';
const PREV = '/previous';

let host: FakeHost;
let store: PhotosStore;

beforeEach(() => {
  host = installFakeHost();
  setActivePinia(createPinia());
  store = usePhotosStore();
});

// A folder opened over another is written after a frame: that write lands before the next test.
afterEach(settle);

function labels(s: PhotosStore) {
  return s.state.photos.map(({ name, tags, emoji, color }) => ({ name, tags, emoji, color }));
}

describe('loadPhotos', () => {
  it('keeps the listed photos by name, in listing order, subfolders included', async () => {
    const names = ['a.JPG', 'f.tif', 'b.jpeg', 'c.Png', 'g.webp', 'd.gif', 'h.jpg.txt', 'e.svg', 'i.jpg#2.txt', 'j.png?x', 'jpg', '.jpg'];
    host.photoFolder(DIR, names).folder(`${DIR}/album.jpg`);
    await store.loadPhotos(DIR);
    expect(store.state.photos.map((p) => p.name)).toEqual(['a.JPG', 'b.jpeg', 'c.Png', 'd.gif', 'e.svg', 'i.jpg#2.txt', 'j.png?x', '.jpg', 'album.jpg']);
    expect(store.state.photos[0]).toMatchObject({ path: `${DIR}/a.JPG`, selected: false, tags: [] });
    expect(store.state.dir).toBe(DIR);
  });

  it('derives ext from the current name and never stores it', async () => {
    host.photoFolder(DIR, ['IMG_1.JPG', 'a.b.png', 'x.gif']);
    await store.loadPhotos(DIR);
    const [first, second] = store.state.photos;
    expect([first.ext, second.ext]).toEqual(['JPG', 'png']);
    first.name = 'nodot';
    expect(first.ext).toBe('');
    expect(Object.keys(first)).not.toContain('ext');
  });

  it.each<[string, string, ({ name: string } & Record<string, unknown>)[]]>([
    ['object form', '{"files":[{"name":"a.jpg","tags":["x"],"emoji":128077,"color":"f44336"}]}', [{ name: 'a.jpg', tags: ['x'], emoji: 128077, color: 'f44336' }]],
    ['older list form', '[{"name":"b.jpg","tags":["y"]}]', [{ name: 'b.jpg', tags: ['y'], emoji: undefined, color: undefined }]],
    ['first of two entries for one name', '[{"name":"a.jpg","tags":["first"]},{"name":"a.jpg","tags":["second"]}]', [{ name: 'a.jpg', tags: ['first'] }]],
    ['name differing in case matches nothing', '[{"name":"A.JPG","tags":["x"]}]', [{ name: 'a.jpg', tags: [] }]],
    ['null labels kept as null', '[{"name":"a.jpg","tags":[],"emoji":null,"color":null}]', [{ name: 'a.jpg', emoji: null, color: null }]],
    ['non-object and nameless entries skipped', '[1,"a.jpg",[],true,{"tags":["z"]},{"name":"a.jpg","tags":["x"]}]', [{ name: 'a.jpg', tags: ['x'] }]],
    ['tag order kept as read', '[{"name":"a.jpg","tags":["b","C","a"]}]', [{ name: 'a.jpg', tags: ['b', 'C', 'a'] }]],
    ['wrong-kind tags and labels become absent', '[{"name":"a.jpg","tags":"x","emoji":"128077","color":16007990},{"name":"b.jpg","tags":["ok",5,null,{}],"emoji":false,"color":true}]',
      [{ name: 'a.jpg', tags: [], emoji: undefined, color: undefined }, { name: 'b.jpg', tags: ['ok'], emoji: undefined, color: undefined }]],
    ['emoji codes that are no code point become absent', '[{"name":"a.jpg","tags":[],"emoji":1.5},{"name":"b.jpg","tags":[],"emoji":1114112}]',
      [{ name: 'a.jpg', emoji: undefined }, { name: 'b.jpg', emoji: undefined }]],
    ['null, false, zero and empty text read as no labels', '0', [{ name: 'a.jpg', tags: [] }]],
    ['a null entry after every match is never reached', '[{"name":"a.jpg","tags":["x"]},{"name":"b.jpg","tags":[]},null]', [{ name: 'a.jpg', tags: ['x'] }]],
  ])('merges the tag file: %s', async (_, text, expected) => {
    host.photoFolder(DIR, ['a.jpg', 'b.jpg']).file(`${DIR}/.pixlore`, text);
    await store.loadPhotos(DIR);
    expect(store.state.dir).toBe(DIR);
    for (const want of expected) {
      expect(labels(store).find((p) => p.name === want.name)).toMatchObject(want);
    }
  });

  it('builds the known tags in order of first appearance, one per letter case', async () => {
    host.photoFolder(DIR, ['1.jpg', '2.jpg', '3.jpg']).file(`${DIR}/.pixlore`, '[{"name":"1.jpg","tags":["Cat"]},{"name":"2.jpg","tags":["cat","Dog"]},{"name":"3.jpg","tags":["dog"]}]');
    store.state.tags = ['stale'];
    await store.loadPhotos(DIR);
    expect(store.state.tags).toEqual(['Cat', 'Dog']);
    expect(store.photosTags).toEqual(['Cat', 'Dog', 'cat', 'dog']);
  });

  it('keeps the filter and settings, empties the preview', async () => {
    host.photoFolder(PREV, ['p.jpg']).photoFolder(DIR, ['a.jpg']);
    await store.loadPhotos(PREV);
    store.state.preview = store.state.photos[0];
    store.state.filter.tags = ['x'];
    store.state.settings.photosGridColNum = 7;
    await store.loadPhotos(DIR);
    expect(store.state.preview).toBeNull();
    expect(store.state.filter.tags).toEqual(['x']);
    expect(store.state.settings.photosGridColNum).toBe(7);
  });

  describe('failures leave the previous folder open', () => {
    it.each([
      ['no "files" list', '{}'],
      ['"files" not a list', '{"files":{"name":"a.jpg"}}'],
      ['a number', '5'],
      ['true', 'true'],
      ['a non-empty string', '"x"'],
      ['a null entry before the match', '[null,{"name":"a.jpg","tags":[]}]'],
      ['a null entry before a photo without entry', '[{"name":"a.jpg","tags":[]},null]'],
      ['a matching entry without tags', '[{"name":"a.jpg"}]'],
      ['a matching entry with null tags', '[{"name":"a.jpg","tags":null}]'],
    ])('%s', async (_, text) => {
      host.photoFolder(PREV, ['p.jpg']).file(`${PREV}/.pixlore`, '[{"name":"p.jpg","tags":["keep"]}]');
      host.photoFolder(DIR, ['a.jpg', 'b.jpg']).file(`${DIR}/.pixlore`, text);
      const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
      await store.loadPhotos(PREV);
      store.state.photos[0].selected = true;
      store.state.preview = store.state.photos[0];
      await settle();
      const before = host.calls.length;

      await expect(store.loadPhotos(DIR)).resolves.toBeUndefined();
      await settle();

      expect(errors).toHaveBeenCalledTimes(1);
      expect(store.state.dir).toBe(PREV);
      expect(labels(store)).toEqual([{ name: 'p.jpg', tags: ['keep'], emoji: undefined, color: undefined }]);
      expect(store.state.photos[0].selected).toBe(true);
      expect(store.state.preview).toStrictEqual(store.state.photos[0]);
      expect(store.state.tags).toEqual(['keep']);
      expect(host.calls.slice(before).map((c) => c.command)).not.toContain('writeText');
      errors.mockRestore();
    });

    it('when the folder cannot be listed', async () => {
      host.photoFolder(PREV, ['p.jpg']);
      const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
      await store.loadPhotos(PREV);
      await store.loadPhotos('/missing');
      await store.loadPhotos('');
      expect(errors).toHaveBeenCalledTimes(2);
      expect(store.state.dir).toBe(PREV);
      errors.mockRestore();
    });
  });

  it.each(['{}', '[null]', '5'])('opens a folder without photos whatever the tag file holds: %s', async (text) => {
    host.folder(DIR).file(`${DIR}/.pixlore`, text);
    await store.loadPhotos(DIR);
    expect(store.state.dir).toBe(DIR);
    expect(store.state.photos).toEqual([]);
  });
});

describe('during a load', () => {
  it('changes to the open folder are saved to it until the new folder is in place', async () => {
    host.photoFolder(PREV, ['p.jpg']).photoFolder(DIR, ['a.jpg']);
    await store.loadPhotos(PREV);
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const list = host.listFolder.bind(host);
    host.listFolder = async (path) => {
      await gate;
      return list(path);
    };
    const loading = store.loadPhotos(DIR);
    store.state.photos[0].tags = ['late'];
    await settle();
    expect(store.state.dir).toBe(PREV);
    release();
    await loading;
    await settle();
    expect(host.callsOf('writeText')).toEqual([
      [`${PREV}/.pixlore`, '{"files":[{"name":"p.jpg","tags":["late"]}]}'],
      [`${DIR}/.pixlore`, '{"files":[]}'],
    ]);
  });
});

describe('readPhotoDir', () => {
  it('keeps path and name of every entry, an entry without a name as the empty text', async () => {
    host.listFolder = async () => [{ path: '/d/a', name: 'a' }, { path: '/d/x' } as FolderEntry];
    expect(await readPhotoDir('/d')).toEqual([{ path: '/d/a', name: 'a' }, { path: '/d/x', name: '' }]);
  });
});

describe('readTagFile', () => {
  it.each<[string, string | Uint8Array | undefined, unknown]>([
    ['missing', undefined, null],
    ['not JSON', '{"files":', null],
    ['not UTF-8', new Uint8Array([0x7b, 0xff, 0x7d]), null],
    ['with a byte-order mark', '\ufeff{"files":[]}', null],
    ['null', 'null', null],
    ['false', 'false', null],
    ['zero', '0', null],
    ['empty text', '""', null],
    ['a list', '[1]', { files: [1] }],
    ['an object, unchanged', '{"files":[],"x":1}', { files: [], x: 1 }],
    ['an object without files', '{}', {}],
    ['a number', '5', 5],
  ])('%s', async (_, contents, expected) => {
    host.folder(DIR);
    if (contents !== undefined) host.file(`${DIR}/.pixlore`, contents);
    expect(await readTagFile(DIR)).toEqual(expected);
  });
});

describe('the folder named on the command line', () => {
  it('opens as if picked, and leaves its tag file as it is', async () => {
    host.photoFolder(DIR, ['a.jpg', 'b.jpg']).file(`${DIR}/.pixlore`, '[{"name":"a.jpg","tags":["x"]}]');
    host.startFolder = { path: DIR };
    await openStartFolder(store.loadPhotos);
    await settle();
    expect(store.state.dir).toBe(DIR);
    expect(labels(store).map((p) => p.tags)).toEqual([['x'], []]);
    expect(host.callsOf('writeText')).toEqual([]);
  });

  it.each<[string, (h: FakeHost) => void, Notice[]]>([
    ['a name that is not a readable folder is told', (h) => void (h.startFolder = { given: 'a.jpg', problem: 'it is not a folder' }), [{ kind: 'startFolderRefused', given: 'a.jpg', problem: 'it is not a folder' }]],
    ['no name: nothing', () => {}, []],
    ['a failed question: nothing', (h) => h.fail('getStartFolder'), []],
  ])('%s, and the library stays empty', async (_, arrange, expected) => {
    arrange(host);
    const notices: Notice[] = [];
    const off = onNotice((notice) => notices.push(notice));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await openStartFolder(store.loadPhotos);
    off();
    expect(notices).toEqual(expected);
    expect(store.state.dir).toBeNull();
    expect(host.callsOf('listFolder')).toEqual([]);
  });
});
