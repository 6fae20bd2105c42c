import { describe, expect, it } from 'vitest';
import { addFilterValue, photoMatchesFilter, removeFilterValue } from 'library/filtering';
import { emptyFilter, Photo, type PhotoFilter } from 'library/types';
import type { PhotosStore } from 'library/store';
import { batch, namesOf, openLibrary } from './libraryFixture';

function photo(name: string, labels: Partial<Pick<Photo, 'tags' | 'emoji' | 'color'>> = {}): Photo {
  return Object.assign(new Photo(`/p/${name}`, name), labels);
}

const red = photo('red', { color: 'f44336' });
const green = photo('green', { color: '4caf50' });
const beachGreen = photo('beachGreen', { color: '4caf50', tags: ['beach'] });
const plain = photo('plain');
const tagged = photo('tagged', { tags: ['x'] });
const cat = photo('cat', { tags: ['Cat'] });
const thumb = photo('thumb', { emoji: 128077 });
const nulls = photo('nulls', { color: null, emoji: null });
const falsy = photo('falsy', { color: '', emoji: 0 });
const textEmoji = photo('textEmoji', { emoji: '128077' as unknown as number });
const all = [red, green, beachGreen, plain, tagged, cat, thumb, nulls, falsy, textEmoji];

function filter(parts: Partial<PhotoFilter>): PhotoFilter {
  return { ...emptyFilter(), ...parts };
}

describe('photoMatchesFilter', () => {
  it.each<[string, Partial<PhotoFilter>, Photo[]]>([
    ['an empty filter shows every photo', {}, all],
    ['one colour shows exactly that colour', { colors: ['f44336'] }, [red]],
    ['a colour and a tag show either', { colors: ['f44336'], tags: ['beach'] }, [red, beachGreen]],
    ['no colour shows the uncoloured ones whatever else they carry', { nocolor: true },
      [plain, tagged, cat, thumb, nulls, falsy, textEmoji]],
    ['a colour with no colour hides only the other colours', { colors: ['f44336'], nocolor: true },
      [red, plain, tagged, cat, thumb, nulls, falsy, textEmoji]],
    ['untagged with a tag shows both', { untagged: true, tags: ['x'] },
      [red, green, plain, tagged, thumb, nulls, falsy, textEmoji]],
    ['tags compare case-sensitively', { tags: ['cat'] }, []],
    ['emoji codes compare by type and value', { emojis: [128077] }, [thumb]],
    ['no emoji counts null and zero as none', { noemoji: true },
      [red, green, beachGreen, plain, tagged, cat, nulls, falsy]],
  ])('%s', (_, parts, shown) => {
    const f = filter(parts);
    expect(all.filter((p) => photoMatchesFilter(p, f)).map((p) => p.name)).toEqual(shown.map((p) => p.name));
  });
});

describe('filter lists', () => {
  it('adds in the default order without duplicates and removes by exact value', () => {
    const f = emptyFilter();
    addFilterValue(f, 'emojis', 129315);
    addFilterValue(f, 'emojis', 128077);
    addFilterValue(f, 'emojis', 128077);
    expect(f.emojis).toEqual([128077, 129315]);
    for (const tag of ['b', 'a', 'B', '10', '9']) addFilterValue(f, 'tags', tag);
    expect(f.tags).toEqual(['10', '9', 'B', 'a', 'b']);
    removeFilterValue(f, 'tags', 'A');
    expect(f.tags).toEqual(['10', '9', 'B', 'a', 'b']);
    removeFilterValue(f, 'tags', 'B');
    expect(f.tags).toEqual(['10', '9', 'a', 'b']);
  });
});

describe('the filter in the store', () => {
  const TAG_FILE = JSON.stringify({
    files: [
      { name: 'a.jpg', tags: ['beach'], color: 'f44336' },
      { name: 'b.jpg', tags: [], emoji: 128077 },
    ],
  });

  it.each<[string, (s: PhotosStore) => void, Partial<PhotoFilter>, string[]]>([
    ['addFilterTag', (s) => s.addFilterTag('beach'), { tags: ['beach'] }, ['a.jpg']],
    ['removeFilterTag', (s) => { s.addFilterTag('beach'); s.removeFilterTag('beach'); }, {}, ['a.jpg', 'b.jpg', 'c.jpg']],
    ['showUntagged', (s) => s.showUntagged(), { untagged: true }, ['b.jpg', 'c.jpg']],
    ['hideUntagged', (s) => { s.showUntagged(); s.hideUntagged(); }, {}, ['a.jpg', 'b.jpg', 'c.jpg']],
    ['addFilterColor', (s) => s.addFilterColor('f44336'), { colors: ['f44336'] }, ['a.jpg']],
    ['removeFilterColor', (s) => { s.addFilterColor('f44336'); s.removeFilterColor('f44336'); }, {}, ['a.jpg', 'b.jpg', 'c.jpg']],
    ['showNoColor', (s) => s.showNoColor(), { nocolor: true }, ['b.jpg', 'c.jpg']],
    ['hideNoColor', (s) => { s.showNoColor(); s.hideNoColor(); }, {}, ['a.jpg', 'b.jpg', 'c.jpg']],
    ['addFilterEmoji', (s) => s.addFilterEmoji(128077), { emojis: [128077] }, ['b.jpg']],
    ['removeFilterEmoji', (s) => { s.addFilterEmoji(128077); s.removeFilterEmoji(128077); }, {}, ['a.jpg', 'b.jpg', 'c.jpg']],
    ['showNoEmoji', (s) => s.showNoEmoji(), { noemoji: true }, ['a.jpg', 'c.jpg']],
    ['hideNoEmoji', (s) => { s.showNoEmoji(); s.hideNoEmoji(); }, {}, ['a.jpg', 'b.jpg', 'c.jpg']],
  ])('%s narrows the grid and never writes the tag file', async (_, change, expected, shown) => {
    const { store, writes } = await openLibrary('/f', ['a.jpg', 'b.jpg', 'c.jpg'], TAG_FILE);
    await batch(() => change(store));
    expect(store.state.filter).toEqual(filter(expected));
    expect(namesOf(store.filteredPhotos)).toEqual(shown);
    expect(writes()).toEqual([]);
  });

  it('still applies after another folder is opened', async () => {
    const { host, store } = await openLibrary('/f', ['a.jpg', 'b.jpg', 'c.jpg'], TAG_FILE);
    host.photoFolder('/g', ['beach.jpg', 'other.jpg']);
    host.file('/g/.pixlore', '{"files":[{"name":"other.jpg","tags":["beach"]}]}');
    await batch(() => store.addFilterTag('beach'));
    await store.loadPhotos('/g');
    expect(namesOf(store.filteredPhotos)).toEqual(['other.jpg']);
    await store.loadPhotos('/f');
    await batch(() => store.removeFilterTag('beach'));
    await batch(() => store.addFilterTag('none'));
    expect(namesOf(store.filteredPhotos)).toEqual([]);
  });
});
