import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  closeStep,
  emptyHistory,
  notePhotoChange,
  noteKnownTags,
  pendingStep,
  pushStep,
  summarizeStep,
  takeStep,
  type HistoryStep,
} from 'library/labelHistory';
import { onNotice, type Notice } from 'library/notices';
import { PhotoMarks } from 'library/photoRecord';
import type { PhotosStore } from 'library/store';
import { Photo } from 'library/types';
import { batch, openLibrary, selectedNames, type OpenedLibrary } from './libraryFixture';
import { settle } from './fakeHost';

const DIR = '/photos';
const NAMES = ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg'];
// Null labels read from a file must come back as null, absent ones as absent: the file tells them apart.
const TAG_FILE = JSON.stringify({
  files: [
    { name: 'a.jpg', tags: ['b', 'C'], color: 'f44336' },
    { name: 'b.jpg', tags: ['x'], emoji: 128077, color: null },
    { name: 'c.jpg', tags: [], emoji: null },
    { name: 'e.jpg', tags: ['x', 'y'], emoji: 128076, color: '4caf50' },
  ],
});

function labels(store: PhotosStore) {
  return {
    photos: store.state.photos.map((p) => [p.name, [...p.tags], p.emoji, p.color]),
    known: [...store.state.tags],
  };
}

let opened: OpenedLibrary;
let store: PhotosStore;
let notices: Notice[];
let off: () => void;

beforeEach(async () => {
  opened = await openLibrary(DIR, NAMES, TAG_FILE);
  store = opened.store;
  notices = [];
  off = onNotice((notice) => notices.push(notice));
});
afterEach(() => off());

async function select(...names: string[]): Promise<void> {
  await batch(() => names.forEach((name) => store.toggleSelect(name)));
}

const operations: [string, string[], (s: PhotosStore) => void][] = [
  ['a colour given to a mixed selection', ['a.jpg', 'b.jpg', 'c.jpg'], (s) => s.toggleColorPhotos('ff9800')],
  ['a colour cleared', ['e.jpg'], (s) => s.toggleColorPhotos('4caf50')],
  ['an emoji given', ['b.jpg', 'c.jpg', 'd.jpg'], (s) => s.toggleEmojiPhotos(128169)],
  ['an emoji cleared', ['b.jpg'], (s) => s.toggleEmojiPhotos(128077)],
  ['a tag given (and the lists sorted)', ['a.jpg', 'c.jpg'], (s) => s.toggleTagPhotos('a')],
  ['a tag taken from all', ['b.jpg', 'e.jpg'], (s) => s.toggleTagPhotos('x')],
  ['a tag taken from one photo', [], (s) => s.removeTagFromPhoto('e.jpg', 'x')],
  ['a new tag through the prompt', ['d.jpg'], (s) => (s.addTag('new'), s.toggleTagPhotos('new'))],
  ['several labels in one batch', ['a.jpg', 'e.jpg'], (s) => (s.toggleColorPhotos('ffeb3b'), s.toggleEmojiPhotos(128519))],
];

describe('undo and redo of each labelling operation', () => {
  it.each(operations)('%s: undo gives back the labels and the file before, redo those after', async (_, selected, operation) => {
    await select(...selected);
    store.setPreview(store.state.photos[3]);
    const before = labels(store);
    const fileBefore = opened.writes().at(-1);
    await batch(() => operation(store));
    const after = labels(store);
    expect(after).not.toEqual(before);
    const fileAfter = opened.writes().at(-1);
    const writes = opened.writes().length;

    await batch(() => store.undo());
    expect(labels(store)).toEqual(before);
    expect(opened.writes().slice(writes)).toEqual([fileBefore ?? '{"files":[{"name":"a.jpg","tags":["b","C"],"color":"f44336"},{"name":"b.jpg","tags":["x"],"emoji":128077,"color":null},{"name":"e.jpg","tags":["x","y"],"emoji":128076,"color":"4caf50"}]}']);
    expect(selectedNames(store)).toEqual(selected);
    expect(store.state.preview?.name).toBe('d.jpg');

    await batch(() => store.redo());
    expect(labels(store)).toEqual(after);
    expect(opened.writes().slice(writes)).toHaveLength(2);
    expect(opened.writes().at(-1)).toBe(fileAfter);
    expect(selectedNames(store)).toEqual(selected);
  });

  it('restores the known tags a deletion took, writing nothing, like the deletion', async () => {
    await batch(() => store.deleteTag('x'));
    expect(store.state.tags).toEqual(['b', 'C', 'y']);
    await batch(() => store.undo());
    expect(store.state.tags).toEqual(['b', 'C', 'x', 'y']);
    await batch(() => store.redo());
    expect(store.state.tags).toEqual(['b', 'C', 'y']);
    expect(opened.writes()).toEqual([]);
    // The rebuilt lower-cased set follows the restored list: "X" is a known tag again after undo.
    await batch(() => store.undo());
    await batch(() => store.addTag('X'));
    expect(store.state.tags).toEqual(['b', 'C', 'x', 'y']);
  });

  // A step is made after the frame that shows its batch; batches that come sooner must not leak
  // into it: the same photos again, and the known tags.
  it('keeps each step its own when the next batches come before a frame is drawn', async () => {
    await select('a.jpg', 'b.jpg');
    const endBatch = async () => {
      await Promise.resolve();
      await Promise.resolve();
    };
    const states = [labels(store)];
    store.toggleColorPhotos('ff9800');
    await endBatch();
    states.push(labels(store));
    store.toggleColorPhotos('ffeb3b');
    await endBatch();
    states.push(labels(store));
    store.addTag('late');
    await endBatch();
    states.push(labels(store));
    await settle();

    for (const expected of states.slice(0, -1).reverse()) {
      await batch(() => store.undo());
      expect(labels(store)).toEqual(expected);
    }
    for (const expected of states.slice(1)) {
      await batch(() => store.redo());
      expect(labels(store)).toEqual(expected);
    }
  });

  it('restores photos that the filter hides now, by name', async () => {
    await select('a.jpg', 'b.jpg');
    await batch(() => store.toggleColorPhotos('ff9800'));
    await batch(() => store.addFilterColor('f44336'));
    expect(store.filteredPhotos).toEqual([]);
    await batch(() => store.undo());
    expect(store.state.photos.slice(0, 2).map((p) => p.color)).toEqual(['f44336', null]);
    expect(store.filteredPhotos.map((p) => p.name)).toEqual(['a.jpg']);
  });

  it('undoes steps newest first, one write each, in order, and redoes them oldest first', async () => {
    await select('c.jpg');
    const texts = [opened.writes().at(-1)];
    for (const color of ['f44336', 'ff9800', 'ffeb3b']) {
      await batch(() => store.toggleColorPhotos(color));
      texts.push(opened.writes().at(-1));
    }
    const writes = opened.writes().length;
    await batch(() => store.undo());
    await batch(() => store.undo());
    await batch(() => store.undo());
    await batch(() => store.undo());
    await batch(() => store.redo());
    expect(opened.writes().slice(writes)).toEqual([texts[2], texts[1], texts[0], texts[1]]);
    expect(notices.map((n) => n.kind === 'labelsHistory' && `${n.direction} ${n.labels} ${n.photos}`)).toEqual([
      'undo color 1',
      'undo color 1',
      'undo color 1',
      'redo color 1',
    ]);
  });

  it('closes a change made in the same batch before undoing it', async () => {
    await select('d.jpg');
    const before = labels(store);
    await batch(() => {
      store.toggleColorPhotos('f44336');
      store.undo();
    });
    expect(labels(store)).toEqual(before);
  });
});

describe('what is and is not a step', () => {
  it('a new label change after an undo clears the redo list', async () => {
    await select('d.jpg');
    await batch(() => store.toggleColorPhotos('f44336'));
    await batch(() => store.undo());
    await batch(() => store.toggleEmojiPhotos(128169));
    const state = labels(store);
    const writes = opened.writes().length;
    await batch(() => store.redo());
    expect(labels(store)).toEqual(state);
    expect(opened.writes()).toHaveLength(writes);
  });

  it('selection, preview, filter and column changes neither make steps nor clear the redo list', async () => {
    await select('d.jpg');
    await batch(() => store.toggleColorPhotos('f44336'));
    await batch(() => store.undo());
    await batch(() => {
      store.selectAll();
      store.nextSelect();
      store.toggleSelectOne('a.jpg');
      store.setPreview(store.state.photos[1]);
      store.addFilterTag('x');
      store.showNoColor();
      store.setSetting('photosGridColNum', 6);
    });
    await batch(() => store.redo());
    expect(store.state.photos[3].color).toBe('f44336');
    await batch(() => store.undo());
    expect(store.state.photos[3].color).toBeUndefined();
    expect(notices).toHaveLength(3);
  });

  it('a batch that ends with the labels it started with is no step', async () => {
    await select('d.jpg');
    await batch(() => store.toggleColorPhotos('f44336'));
    await batch(() => {
      store.toggleEmojiPhotos(128169);
      store.toggleEmojiPhotos(128169);
      store.removeTagFromPhoto('a.jpg', 'absent');
    });
    await batch(() => store.undo());
    expect(store.state.photos[3].color).toBeUndefined();
  });

  it('loading a folder starts an empty history, the same folder again included', async () => {
    await select('a.jpg');
    await batch(() => store.toggleColorPhotos('ff9800'));
    await batch(() => store.undo());
    await store.loadPhotos(DIR);
    await batch(() => store.toggleEmojiPhotos(128169));
    await batch(() => store.toggleEmojiPhotos(128169));
    await store.loadPhotos(DIR);
    await settle();
    const state = labels(store);
    const writes = opened.writes().length;
    await batch(() => store.undo());
    await batch(() => store.redo());
    expect(labels(store)).toEqual(state);
    expect(opened.writes()).toHaveLength(writes);
    expect(notices).toHaveLength(1);
  });

  it('undo and redo with nothing to do change and write nothing and say nothing', async () => {
    await batch(() => store.undo());
    await batch(() => store.redo());
    expect(opened.writes()).toEqual([]);
    expect(notices).toEqual([]);
  });
});

// ---- the pure parts ----

function photo(name: string, tags: string[] = [], emoji?: number | null, color?: string | null): Photo {
  const made = new Photo(`/p/${name}`, name);
  made.tags = tags;
  made.emoji = emoji;
  made.color = color;
  return made;
}

function step(photos: number): HistoryStep {
  return {
    names: Array.from({ length: photos }, (_, i) => `p${i}`),
    before: [],
    after: [],
    knownTags: null,
    fields: new Set(['color']),
  };
}

describe('closing a step', () => {
  it('keeps only the photos whose labels differ at the end, with the labels of their first change', () => {
    const [a, b, c] = [photo('a', ['x']), photo('b', [], 1), photo('c', [], undefined, null)];
    const pending = pendingStep();
    const aTags = a.tags;
    a.tags = ['x', 'y'];
    notePhotoChange(pending, a, 'tags', aTags);
    a.color = 'f44336';
    notePhotoChange(pending, a, 'color', undefined);
    b.emoji = 2;
    notePhotoChange(pending, b, 'emoji', 1);
    b.emoji = 1;
    notePhotoChange(pending, b, 'emoji', 2);
    c.color = undefined;
    notePhotoChange(pending, c, 'color', null);
    const closed = closeStep(pending, []);
    expect(closed?.names).toEqual(['a', 'c']);
    expect(closed?.before).toEqual([
      { tags: ['x'], emoji: undefined, color: undefined },
      { tags: [], emoji: undefined, color: null },
    ]);
    expect(closed?.after[0]).toEqual({ tags: ['x', 'y'], emoji: undefined, color: 'f44336' });
    expect([...(closed?.fields ?? [])].sort()).toEqual(['color', 'tags']);
  });

  // A photo is noted once a step, by marks on the photo itself: the next step of the same history,
  // and a step of another history, note it again.
  it('notes a photo once a step, anew in every later step and in every other history', () => {
    const a = photo('a', ['x']);
    const marks = new PhotoMarks();
    const first = pendingStep(marks);
    const other = pendingStep();
    for (const color of ['f44336', '4caf50']) {
      const previous = a.color;
      a.color = color;
      notePhotoChange(first, a, 'color', previous);
      notePhotoChange(other, a, 'color', previous);
    }
    const second = pendingStep(marks);
    notePhotoChange(second, a, 'tags', ['x']);
    expect([first, other, second].map((step) => step.before)).toEqual([
      [{ tags: ['x'], emoji: undefined, color: undefined }],
      [{ tags: ['x'], emoji: undefined, color: undefined }],
      [{ tags: ['x'], emoji: undefined, color: '4caf50' }],
    ]);
  });

  it.each<[string, string[], string[], boolean]>([
    ['an equal new list', ['a', 'b'], ['a', 'b'], false],
    ['another order', ['a', 'b'], ['b', 'a'], true],
    ['one more', ['a'], ['a', 'b'], true],
  ])('known tags replaced by %s: a step %s', (_, before, after, isStep) => {
    const pending = pendingStep();
    noteKnownTags(pending, before);
    noteKnownTags(pending, ['ignored: not the first']);
    const closed = closeStep(pending, after);
    expect(closed === null ? null : closed.knownTags).toEqual(isStep ? { before, after } : null);
  });

  it.each<[string, HistoryStep, ReturnType<typeof summarizeStep>]>([
    ['one label', step(3000), { labels: 'color', photos: 3000 }],
    ['several labels', { ...step(2), fields: new Set(['tags', 'emoji']) }, { labels: 'labels', photos: 2 }],
    ['known tags alone', { ...step(0), fields: new Set(), knownTags: { before: ['a'], after: [] } }, { labels: 'knownTags', photos: 0 }],
  ])('summarises %s', (_, given, summary) => {
    expect(summarizeStep(given)).toEqual(summary);
  });
});

describe('the bounds of the history', () => {
  const limits = { steps: 3, photos: 10 };

  it.each<[string, number[], number[]]>([
    ['under both limits', [1, 2, 3], [1, 2, 3]],
    ['too many steps: the oldest go', [1, 1, 1, 1, 1], [1, 1, 1]],
    ['too many photos: the oldest go', [4, 4, 4], [4, 4]],
    ['one step over the photo budget stays alone', [2, 11], [11]],
    ['a step over the budget goes when the next one comes', [11, 1], [1]],
  ])('%s', (_, sizes, kept) => {
    const history = emptyHistory();
    for (const size of sizes) pushStep(history, step(size), limits);
    expect(history.undo.map((s) => s.names.length)).toEqual(kept);
  });

  it('moves steps between the lists and clears redo on a new step', () => {
    const history = emptyHistory();
    const [one, two, three] = [step(1), step(2), step(3)];
    pushStep(history, one, limits);
    pushStep(history, two, limits);
    expect(takeStep(history, 'undo')).toBe(two);
    expect(takeStep(history, 'undo')).toBe(one);
    expect(takeStep(history, 'undo')).toBeUndefined();
    expect(takeStep(history, 'redo')).toBe(one);
    expect(history).toEqual({ undo: [one], redo: [two] });
    pushStep(history, three, limits);
    expect(history).toEqual({ undo: [one, three], redo: [] });
  });
});
