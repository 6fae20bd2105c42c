// Photos are plain records whose fields tell Vue what was read and what changed: tiles and the
// derived lists must follow every kind of change at once, within the same batch, as they would
// over reactive records.
import { beforeEach, describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import { nextTick } from 'vue';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { Photo } from 'library/types';
import PhotoTile from 'views/tile/PhotoTile.vue';
import { namesOf } from './libraryFixture';
import { FakeHost, installFakeHost, settle } from './fakeHost';

const DIR = '/pics';
let host: FakeHost;
let store: PhotosStore;
let pinia: ReturnType<typeof createPinia>;

beforeEach(async () => {
  host = installFakeHost();
  host.photoFolder(DIR, ['a.jpg', 'b.jpg', 'c.jpg']);
  host.file(`${DIR}/.pixlore`, JSON.stringify([{ name: 'a.jpg', tags: ['sea'], color: 'f44336' }, { name: 'b.jpg', tags: [] }]));
  pinia = createPinia();
  setActivePinia(pinia);
  store = usePhotosStore();
  await store.loadPhotos(DIR);
  await settle();
});

const named = (name: string) => store.state.photos.find((photo) => photo.name === name) as Photo;

function mountTile(photo: Photo) {
  return mount(PhotoTile, { props: { photo }, global: { plugins: [Quasar, pinia], stubs: { PhotoTilePicture: true } } });
}

function tileState(tile: ReturnType<typeof mountTile>) {
  const dot = tile.find('.photo-tile__dot');
  const emoji = tile.find('.photo-tile__emoji');
  return {
    selected: tile.classes().includes('photo-tile--selected'),
    dot: dot.exists() ? (dot.attributes('style') ?? '') : null,
    emoji: emoji.exists() ? emoji.text() : null,
    tags: tile.findAll('.q-chip').map((chip) => chip.text().replace(/cancel$/, '').trim()),
  };
}

describe('a tile', () => {
  it('follows its photo through selection, labelling, undo and redo', async () => {
    const tile = mountTile(named('b.jpg'));
    const other = mountTile(named('c.jpg'));
    const steps: [string, () => void, Partial<ReturnType<typeof tileState>>][] = [
      ['selected by Ctrl+A', () => store.selectAll(), { selected: true }],
      ['given a colour', () => store.toggleColorPhotos('4caf50'), { dot: 'background: #4caf50;' }],
      ['given an emoji', () => store.toggleEmojiPhotos(128077), { emoji: '👍' }],
      ['given a tag', () => store.toggleTagPhotos('sky'), { tags: ['sky'] }],
      ['the tag undone', () => store.undo(), { tags: [] }],
      ['the tag made again', () => store.redo(), { tags: ['sky'] }],
      ['unselected by a click on another photo', () => store.toggleSelectOne('a.jpg'), { selected: false }],
      ['changed on the record itself', () => (named('b.jpg').color = null), { dot: null }],
    ];
    let expected = { selected: false, dot: null as string | null, emoji: null as string | null, tags: [] as string[] };
    expect(tileState(tile)).toEqual(expected);
    for (const [what, change, now] of steps) {
      change();
      await nextTick();
      expected = { ...expected, ...now };
      expect(tileState(tile), what).toEqual(expected);
    }
    // Ctrl+A and the labels reached c.jpg too; the click on a.jpg took its selection.
    expect(tileState(other)).toEqual({ selected: false, dot: 'background: #4caf50;', emoji: '👍', tags: ['sky'] });
  });
});

describe('the derived lists', () => {
  it('follow label changes read in the same batch, under an active filter', () => {
    store.addFilterColor('f44336');
    expect([namesOf(store.filteredPhotos), store.photosColors, store.photosTags]).toEqual([['a.jpg'], ['f44336'], ['sea']]);
    named('c.jpg').color = 'f44336';
    named('c.jpg').tags = ['Zoo'];
    expect([namesOf(store.filteredPhotos), store.photosColors, store.photosTags]).toEqual([['a.jpg', 'c.jpg'], ['f44336'], ['Zoo', 'sea']]);
    store.toggleSelectOne('a.jpg');
    store.toggleColorPhotos('4caf50');
    expect([namesOf(store.filteredPhotos), store.photosColors]).toEqual([['c.jpg'], ['4caf50', 'f44336']]);
    // Undo takes back the whole batch, as the load left it.
    store.undo();
    expect([namesOf(store.filteredPhotos), store.photosColors, store.photosTags]).toEqual([['a.jpg'], ['f44336'], ['sea']]);
  });

  it('follow a list put in place and a photo of it changed before the batch ends', () => {
    store.addFilterEmoji(128077);
    expect(namesOf(store.filteredPhotos)).toEqual([]);
    const photos = [new Photo(`${DIR}/n.jpg`, 'n.jpg'), new Photo(`${DIR}/m.jpg`, 'm.jpg')];
    store.state.photos = photos;
    expect([namesOf(store.filteredPhotos), store.photosTags]).toEqual([[], []]);
    photos[1].emoji = 128077;
    photos[0].tags = ['new'];
    expect([namesOf(store.filteredPhotos), store.photosTags, store.photosEmojis]).toEqual([['m.jpg'], ['new'], [128077]]);
  });

  it('keep their list while what they hold stays the same, and hand out the photo records', () => {
    const shown = store.filteredPhotos;
    const colors = store.photosColors;
    store.toggleSelectOne('b.jpg');
    named('b.jpg').emoji = 128076;
    expect(store.filteredPhotos).toBe(shown);
    expect(store.photosColors).toBe(colors);
    expect(store.filteredPhotos[1]).toBe(named('b.jpg'));
  });
});
