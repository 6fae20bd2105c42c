import { describe, expect, it } from 'vitest';
import { computed } from 'vue';
import { batch, namesOf, openLibrary, selectedNames } from './libraryFixture';
import type { PhotosStore } from 'library/store';

const DIR = '/grid';
const TEN = Array.from({ length: 10 }, (_, i) => `${i}.jpg`);

/** Ten photos (0.jpg to 9.jpg) in four columns, the given positions selected, nothing previewed. */
async function grid(selected: number[], tagFile?: string) {
  const opened = await openLibrary(DIR, TEN, tagFile);
  await batch(() => selected.forEach((i) => opened.store.toggleSelect(`${i}.jpg`)));
  const already = opened.writes().length;
  return { ...opened, newWrites: () => opened.writes().slice(already) };
}

function selectedPositions(store: PhotosStore): number[] {
  return selectedNames(store).map((name) => parseInt(name, 10));
}

function previewPosition(store: PhotosStore): number | null {
  return store.state.preview ? parseInt(store.state.preview.name, 10) : null;
}

type Key = 'nextSelect' | 'prevSelect' | 'upSelect' | 'downSelect';

describe('arrow keys over ten photos in four columns', () => {
  const ALL = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
  it.each<[number[], Key, number[] | 'unchanged']>([
    [[5], 'upSelect', [1]],
    [[1], 'upSelect', [0]],
    [[0], 'upSelect', 'unchanged'],
    [[5], 'downSelect', [9]],
    [[7], 'downSelect', [9]],
    [[9], 'downSelect', [9]],
    [[9], 'nextSelect', 'unchanged'],
    [[0], 'prevSelect', 'unchanged'],
    [[2, 6], 'nextSelect', [7]],
    [[2, 6], 'prevSelect', [1]],
    [[2, 6], 'upSelect', [0]],
    [[2, 6], 'downSelect', [9]],
    [ALL, 'nextSelect', 'unchanged'],
    [ALL, 'prevSelect', 'unchanged'],
    [ALL, 'upSelect', 'unchanged'],
    [ALL, 'downSelect', [9]],
    [[], 'nextSelect', 'unchanged'],
    [[], 'prevSelect', 'unchanged'],
    [[], 'upSelect', 'unchanged'],
    [[], 'downSelect', 'unchanged'],
  ])('%j, %s → %j', async (selected, key, expected) => {
    const { store, newWrites } = await grid(selected);
    await batch(() => store[key]());
    if (expected === 'unchanged') {
      expect(selectedPositions(store)).toEqual(selected);
      expect(store.state.preview).toBeNull();
      expect(newWrites()).toEqual([]);
    } else {
      expect(selectedPositions(store)).toEqual(expected);
      expect(previewPosition(store)).toBe(expected[0]);
      // Only a change of flags writes: the preview alone is not saved.
      expect(newWrites()).toHaveLength(String(selected) === String(expected) ? 0 : 1);
    }
  });

  it('steps up and down by the column count set at the moment of the key', async () => {
    const { store } = await grid([5]);
    const steps: [number, Key, number][] = [
      [2, 'upSelect', 3],
      [3, 'downSelect', 6],
      [5, 'upSelect', 1],
      [8, 'downSelect', 9],
    ];
    for (const [columns, key, expected] of steps) {
      await batch(() => {
        store.setSetting('photosGridColNum', columns);
        store[key]();
      });
      expect(selectedPositions(store)).toEqual([expected]);
    }
  });
});

describe('navigation with a filter', () => {
  // Odd photos are red and hidden by a filter on green; 3 is selected while hidden.
  const TAG_FILE = JSON.stringify({
    files: TEN.map((name, i) => ({ name, tags: [], color: i % 2 ? 'f44336' : '4caf50' })),
  });

  async function filtered(selected: number[]) {
    const opened = await grid(selected, TAG_FILE);
    await batch(() => opened.store.addFilterColor('4caf50'));
    expect(namesOf(opened.store.filteredPhotos)).toEqual(['0.jpg', '2.jpg', '4.jpg', '6.jpg', '8.jpg']);
    return opened;
  }

  it.each<[string, (s: PhotosStore) => void, number[], number | null]>([
    ['next moves among shown photos', (s) => s.nextSelect(), [3, 6], 6],
    ['down steps by a row of shown photos', (s) => s.downSelect(), [3, 8], 8],
    ['up from the second shown photo goes to the first', (s) => s.upSelect(), [0, 3], 0],
    ['exclusive select counts positions among shown photos', (s) => s.photoSelect(1, true), [2, 3], 2],
    ['select all takes shown photos only and keeps the preview', (s) => s.selectAll(), [0, 2, 3, 4, 6, 8], null],
    ['a plain click unselects hidden photos too', (s) => s.toggleSelectOne('0.jpg'), [0], null],
  ])('%s; hidden photos keep their flags otherwise', async (_, act, expected, preview) => {
    const { store } = await filtered([3, 4]);
    await batch(() => act(store));
    expect(selectedPositions(store)).toEqual(expected);
    expect(previewPosition(store)).toBe(preview);
  });

  it('gives the next label to a hidden selected photo after the arrows moved the selection', async () => {
    const { store } = await filtered([3, 4]);
    await batch(() => store.nextSelect());
    await batch(() => store.toggleEmojiPhotos(128076));
    expect(store.state.photos.filter((p) => p.emoji === 128076).map((p) => p.name)).toEqual(['3.jpg', '6.jpg']);
  });
});

describe('clicks and direct selection', () => {
  it.each<[string, number[], (s: PhotosStore) => void, number[]]>([
    ['a plain click on an unselected photo leaves it alone selected', [2, 6], (s) => s.toggleSelectOne('4.jpg'), [4]],
    ['a plain click on the only selected photo leaves none', [4], (s) => s.toggleSelectOne('4.jpg'), []],
    ['a plain click on one of several selected leaves none', [2, 6], (s) => s.toggleSelectOne('6.jpg'), []],
    ['a plain click with an unknown name still replaces the list', [], (s) => s.toggleSelectOne('x.jpg'), []],
    ['ctrl-click adds to the selection', [2], (s) => s.toggleSelect('6.jpg'), [2, 6]],
    ['ctrl-click removes from the selection', [2, 6], (s) => s.toggleSelect('6.jpg'), [2]],
    ['non-exclusive select adds the photo', [2], (s) => s.photoSelect(6), [2, 6]],
    ['exclusive select leaves it alone selected', [2, 8], (s) => s.photoSelect(6, true), [6]],
  ])('%s, and writes the tag file', async (_, selected, act, expected) => {
    const { store, newWrites } = await grid(selected);
    await batch(() => act(store));
    expect(selectedPositions(store)).toEqual(expected);
    expect(newWrites()).toHaveLength(1);
  });

  it.each([-1, 10, 1.5, NaN])('photoSelect at %s does nothing', async (position) => {
    const { store, newWrites } = await grid([2]);
    await batch(() => store.photoSelect(position, true));
    expect(selectedPositions(store)).toEqual([2]);
    expect(store.state.preview).toBeNull();
    expect(newWrites()).toEqual([]);
  });

  it('a click makes the clicked photo the preview even when it unselects it; the preview is the record itself', async () => {
    const { store, newWrites } = await grid([4]);
    await batch(() => {
      store.toggleSelectOne('4.jpg');
      store.setPreview(store.state.photos[4]);
    });
    expect(selectedPositions(store)).toEqual([]);
    expect(store.state.preview).toBe(store.state.photos[4]);
    expect(newWrites()).toHaveLength(1);
    await batch(() => store.setPreview(store.state.photos[5]));
    expect(newWrites()).toHaveLength(1);
  });

  it('changes flags so that a tile holding its photo follows', async () => {
    const { store } = await grid([2]);
    const tile = store.state.photos[2];
    const drawnSelected = computed(() => tile.selected);
    expect(drawnSelected.value).toBe(true);
    await batch(() => store.toggleSelectOne('4.jpg'));
    expect(drawnSelected.value).toBe(false);
  });
});
