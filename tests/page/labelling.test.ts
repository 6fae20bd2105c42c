import { describe, expect, it } from 'vitest';
import { batch, openLibrary, selectedNames } from './libraryFixture';
import type { PhotosStore } from 'library/store';

const DIR = '/photos';

// a: tags b, C; b: tag x, emoji 128077, red; c: unlabelled; d: green.
const TAG_FILE = JSON.stringify({
  files: [
    { name: 'a.jpg', tags: ['b', 'C'] },
    { name: 'b.jpg', tags: ['x'], emoji: 128077, color: 'f44336' },
    { name: 'd.jpg', tags: [], color: '4caf50' },
  ],
});

async function library(selected: string[]) {
  const opened = await openLibrary(DIR, ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg'], TAG_FILE);
  await batch(() => selected.forEach((name) => opened.store.toggleSelect(name)));
  const already = opened.writes().length;
  return { ...opened, newWrites: () => opened.writes().slice(already) };
}

function photo(store: PhotosStore, name: string) {
  const found = store.state.photos.find((p) => p.name === name);
  if (!found) throw new Error(`no photo ${name}`);
  return found;
}

function labels(store: PhotosStore) {
  return Object.fromEntries(
    store.state.photos.map((p) => [p.name, { tags: p.tags, emoji: p.emoji, color: p.color }]),
  );
}

describe('labelling the selection', () => {
  it.each<[string, (s: PhotosStore) => void]>([
    ['tag', (s) => s.toggleTagPhotos('x')],
    ['emoji', (s) => s.toggleEmojiPhotos(128077)],
    ['colour', (s) => s.toggleColorPhotos('f44336')],
  ])('with no photo selected the %s toggle changes and writes nothing', async (_, toggle) => {
    const { store, newWrites } = await library([]);
    const before = JSON.stringify(labels(store));
    await batch(() => toggle(store));
    expect(JSON.stringify(labels(store))).toBe(before);
    expect(newWrites()).toEqual([]);
  });

  it('gives a tag only to the selected photos lacking it, then takes it from all of them', async () => {
    const { store, newWrites } = await library(['b.jpg', 'c.jpg']);
    const bTags = photo(store, 'b.jpg').tags;
    await batch(() => store.toggleTagPhotos('x'));
    expect(photo(store, 'b.jpg').tags).toBe(bTags);
    expect(photo(store, 'c.jpg').tags).toEqual(['x']);
    await batch(() => store.toggleTagPhotos('x'));
    expect(photo(store, 'b.jpg').tags).toEqual([]);
    expect(photo(store, 'c.jpg').tags).toEqual([]);
    expect(newWrites()).toHaveLength(2);
  });

  it('sorts a tag list in the default order only when a tag is added to it', async () => {
    const { store } = await library(['a.jpg']);
    expect(photo(store, 'a.jpg').tags).toEqual(['b', 'C']);
    await batch(() => store.toggleTagPhotos('a'));
    expect(photo(store, 'a.jpg').tags).toEqual(['C', 'a', 'b']);
  });

  it('gives an emoji to a mixed selection, clears it when all have it, replaces another one', async () => {
    const { store, newWrites } = await library(['b.jpg', 'c.jpg']);
    const emojis = () => [photo(store, 'b.jpg').emoji, photo(store, 'c.jpg').emoji];
    await batch(() => store.toggleEmojiPhotos(128077));
    expect(emojis()).toEqual([128077, 128077]);
    await batch(() => store.toggleEmojiPhotos(128077));
    expect(emojis()).toEqual([undefined, undefined]);
    await batch(() => store.toggleEmojiPhotos(128077));
    await batch(() => store.toggleEmojiPhotos(128076));
    expect(emojis()).toEqual([128076, 128076]);
    expect(newWrites()).toHaveLength(4);
  });

  it('leaves a cleared colour out of the tag file', async () => {
    const { store, newWrites } = await library(['b.jpg']);
    await batch(() => store.toggleColorPhotos('f44336'));
    expect(newWrites().at(-1)).toBe('{"files":[{"name":"a.jpg","tags":["b","C"]},' +
      '{"name":"b.jpg","tags":["x"],"emoji":128077},{"name":"d.jpg","tags":[],"color":"4caf50"}]}');
  });

  it('compares labels by type as well as value', async () => {
    const { store } = await library(['b.jpg']);
    photo(store, 'b.jpg').emoji = '128077' as unknown as number;
    await batch(() => store.toggleEmojiPhotos(128077));
    expect(photo(store, 'b.jpg').emoji).toBe(128077);
  });

  it('labels selected photos the filter hides; those a label takes out of the grid stay selected', async () => {
    const { store, newWrites } = await library(['b.jpg', 'c.jpg']);
    await batch(() => store.addFilterColor('4caf50'));
    expect(store.filteredPhotos.map((p) => p.name)).toEqual(['d.jpg']);
    await batch(() => store.toggleColorPhotos('4caf50'));
    expect(store.filteredPhotos.map((p) => p.name)).toEqual(['b.jpg', 'c.jpg', 'd.jpg']);
    await batch(() => store.toggleColorPhotos('4caf50'));
    expect(store.filteredPhotos.map((p) => p.name)).toEqual(['d.jpg']);
    expect(selectedNames(store)).toEqual(['b.jpg', 'c.jpg']);
    expect(newWrites()).toHaveLength(2);
  });
});

describe('removeTagFromPhoto', () => {
  it.each<[string, string, string, boolean]>([
    ['takes the tag from an unselected photo', 'a.jpg', 'C', true],
    ['puts a new list in place, so writes, even without that tag', 'a.jpg', 'c', true],
    ['does nothing for a name no photo has', 'A.jpg', 'C', false],
  ])('%s', async (_, name, tag, writes) => {
    const { store, newWrites } = await library([]);
    const before = photo(store, 'a.jpg').tags;
    await batch(() => store.removeTagFromPhoto(name, tag));
    expect(photo(store, 'a.jpg').tags).toEqual(before.filter((t) => t !== tag || name !== 'a.jpg'));
    expect(newWrites()).toHaveLength(writes ? 1 : 0);
  });
});

describe('known tags', () => {
  it('deletes exactly, keeps photos and filter, and lets a deleted tag be added again in any case', async () => {
    const { store, newWrites } = await library(['a.jpg']);
    await batch(() => store.addFilterTag('C'));
    expect(store.state.tags).toEqual(['b', 'C', 'x']);
    await batch(() => store.deleteTag('c'));
    expect(store.state.tags).toEqual(['b', 'C', 'x']);
    await batch(() => store.deleteTag('C'));
    expect(store.state.tags).toEqual(['b', 'x']);
    expect(photo(store, 'a.jpg').tags).toEqual(['b', 'C']);
    expect(store.state.filter.tags).toEqual(['C']);
    await batch(() => store.addTag('c'));
    expect(store.state.tags).toEqual(['b', 'x', 'c']);
    expect(newWrites()).toEqual([]);
  });

  it('adds a new tag differing only in case to the photos but not to the known tags, in one write', async () => {
    const { store, newWrites } = await library(['c.jpg']);
    await batch(() => {
      store.addTag('X');
      store.toggleTagPhotos('X');
    });
    expect(store.state.tags).toEqual(['b', 'C', 'x']);
    expect(photo(store, 'c.jpg').tags).toEqual(['X']);
    expect(store.photosTags).toEqual(['C', 'X', 'b', 'x']);
    expect(newWrites()).toHaveLength(1);
  });
});
