import { beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { nextTick, toRaw } from 'vue';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { UnwrittenBatches } from 'library/saveOnChange';
import { serializeTagFile, type EarlierLabels } from 'library/tagFileText';
import { Photo } from 'library/types';
import { FakeHost, installFakeHost, settle } from './fakeHost';

const A = '/photos/a';
const B = '/photos/b';
const EMPTY = '/photos/empty';

let host: FakeHost;
let store: PhotosStore;

beforeEach(() => {
  host = installFakeHost();
  host.photoFolder(A, ['1.jpg', '2.jpg']).photoFolder(B, ['x.png']).folder(EMPTY);
  host.file(`${B}/.pixlore`, '{"files":[{"name":"x.png","tags":["sea"],"extra":1}]}');
  setActivePinia(createPinia());
  store = usePhotosStore();
});

async function open(folder: string): Promise<void> {
  await store.loadPhotos(folder);
  await settle();
}

describe('automatic save of the tag file', () => {
  it('leaves the first folder of a run untouched, then writes it on a selection change', async () => {
    await open(B);
    expect(host.callsOf('writeText')).toEqual([]);
    store.state.photos[0].selected = true;
    await settle();
    expect(host.writesTo(`${B}/.pixlore`)).toEqual(['{"files":[{"name":"x.png","tags":["sea"]}]}']);
  });

  it.each([
    ['a folder with photos', B, '{"files":[{"name":"x.png","tags":["sea"]}]}'],
    ['a folder without photos', EMPTY, '{"files":[]}'],
    ['the same folder again', A, '{"files":[]}'],
  ])('writes %s at once when opened while a folder with photos is open', async (_, folder, text) => {
    await open(A);
    await open(folder);
    expect(host.callsOf('writeText')).toEqual([[`${folder}/.pixlore`, text]]);
  });

  it('writes nothing when a folder opens while the open folder has no photos', async () => {
    await open(EMPTY);
    await open(A);
    expect(host.callsOf('writeText')).toEqual([]);
  });

  it.each<[string, (s: PhotosStore) => void]>([
    ['a filter change', (s) => (s.state.filter = { ...s.state.filter, colors: ['f44336'] })],
    ['a filter field change', (s) => (s.state.filter.untagged = true)],
    ['a known tag', (s) => s.addTag('new')],
    ['the preview', (s) => (s.state.preview = s.state.photos[0])],
    ['the folder alone', (s) => (s.state.dir = B)],
    ['assigning a field its current value', (s) => (s.state.photos[0].selected = false)],
    ['the settings', (s) => (s.state.settings.photosGridColNum = 6)],
    ['an emoji set to the value it has', (s) => (s.state.photos[0].emoji = undefined)],
    ['a tag list given back to its photo', (s) => (s.state.photos[0].tags = s.state.photos[0].tags)],
  ])('writes nothing after %s', async (_, change) => {
    await open(A);
    change(store);
    await settle();
    expect(host.callsOf('writeText')).toEqual([]);
  });

  it.each<[string, (s: PhotosStore) => void]>([
    ['the list replaced with equal content', (s) => (s.state.photos = [...s.state.photos])],
    ['a tag list replaced with equal content', (s) => (s.state.photos[1].tags = [])],
    ['a colour set', (s) => (s.state.photos[0].color = 'f44336')],
    ['a field changed on the plain record', (s) => (toRaw(s.state.photos[0]).selected = true)],
    ['a field changed on a record of the list put in place in the same batch', (s) => {
      s.state.photos = s.state.photos.slice(1);
      s.state.photos[0].emoji = 128076;
    }],
    ['a photo renamed', (s) => (s.state.photos[1].name = 'c.jpg')],
    ['an emoji set', (s) => (s.state.photos[0].emoji = 128077)],
    ['a selection toggled twice', (s) => {
      s.state.photos[0].selected = true;
      s.state.photos[0].selected = false;
    }],
  ])('writes once after %s', async (_, change) => {
    await open(A);
    change(store);
    await settle();
    expect(host.callsOf('writeText')).toHaveLength(1);
  });

  it('writes once for many changes in one batch, with the content at the end of the batch', async () => {
    await open(A);
    for (const photo of store.state.photos) photo.selected = true;
    store.state.photos[0].tags = ['b', 'a'];
    store.state.photos[1].color = '4caf50';
    await settle();
    expect(host.callsOf('writeText')).toEqual([
      [`${A}/.pixlore`, '{"files":[{"name":"1.jpg","tags":["b","a"]},{"name":"2.jpg","tags":[],"color":"4caf50"}]}'],
    ]);
  });

  it('makes the text after the frame that shows the change; each batch still writes its own labels', async () => {
    await open(A);
    store.state.photos[0].color = 'f44336';
    await nextTick();
    await Promise.resolve();
    expect(host.callsOf('writeText')).toEqual([]);
    // A second batch before the first write's text is made, renaming and relabelling.
    store.state.photos[0].color = '4caf50';
    store.state.photos[0].name = 'renamed.jpg';
    store.state.photos[1].tags = ['x'];
    await nextTick();
    store.state.photos[1].tags = ['y'];
    await settle();
    expect(host.writesTo(`${A}/.pixlore`)).toEqual([
      '{"files":[{"name":"1.jpg","tags":[],"color":"f44336"}]}',
      '{"files":[{"name":"renamed.jpg","tags":[],"color":"4caf50"},{"name":"2.jpg","tags":["x"]}]}',
      '{"files":[{"name":"renamed.jpg","tags":[],"color":"4caf50"},{"name":"2.jpg","tags":["y"]}]}',
    ]);
  });

  it('stops watching the photos of a list no longer in place', async () => {
    await open(A);
    const old = store.state.photos[0];
    await open(B);
    await settle();
    const writes = host.callsOf('writeText').length;
    old.selected = true;
    store.state.photos[0].selected = true;
    await settle();
    expect(host.callsOf('writeText')).toHaveLength(writes + 1);
    old.color = 'f44336';
    await settle();
    expect(host.callsOf('writeText')).toHaveLength(writes + 1);
  });

  it('writes an empty tag file when the photos are reset while a folder is open', async () => {
    await open(A);
    store.reset();
    await settle();
    expect(host.writesTo(`${A}/.pixlore`)).toEqual(['{"files":[]}']);
  });
});

describe('writes waiting for their text', () => {
  // Batches of changes to two photos, a write opened after each; the writes' records, read in the
  // order given, must each give back the photos as they were at the end of that write's batch.
  const batches: [string, 'tags' | 'color', unknown][][] = [
    [['a', 'color', 'f44336']],
    [['a', 'color', '4caf50'], ['b', 'tags', ['x']]],
    [['b', 'tags', ['y']], ['b', 'color', 'ffeb3b']],
    [['a', 'tags', ['z']]],
  ];

  it.each([
    ['in turn', [0, 1, 2]],
    ['the newest first', [2, 1, 0]],
    ['the middle one first', [1, 0, 2]],
  ])('read %s, give each batch its own labels', (_, order) => {
    const photos = { a: new Photo('/p/a.jpg', 'a.jpg'), b: new Photo('/p/b.jpg', 'b.jpg') };
    const waiting = new UnwrittenBatches();
    const records: Map<Photo, EarlierLabels>[] = [];
    const expected: string[] = [];
    for (const [i, changes] of batches.entries()) {
      for (const [name, field, value] of changes) {
        const photo = photos[name as 'a' | 'b'];
        const previous = photo[field];
        (photo as unknown as Record<string, unknown>)[field] = value;
        waiting.note(photo, field, previous);
      }
      if (i < 3) {
        records.push(waiting.open());
        expected.push(serializeTagFile([photos.a, photos.b]));
      }
    }
    const texts: string[] = [];
    for (const at of order) texts[at] = serializeTagFile([photos.a, photos.b], waiting.close(records[at]));
    expect(texts).toEqual(expected);
  });
});
