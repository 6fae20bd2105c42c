import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { onNotice, type Notice } from 'library/notices';
import { writeText } from 'library/host';
import { FakeHost, installFakeHost, settle } from './fakeHost';

const DIR = '/pics';
const TAG_FILE = `${DIR}/.pixlore`;

let host: FakeHost;
let store: PhotosStore;
let notices: Notice[];
let unsubscribe: () => void;

beforeEach(async () => {
  host = installFakeHost();
  host.photoFolder(DIR, ['a.jpg', 'b.jpg']);
  setActivePinia(createPinia());
  store = usePhotosStore();
  await store.loadPhotos(DIR);
  notices = [];
  unsubscribe?.();
  unsubscribe = onNotice((n) => notices.push(n));
});

/** Completes the newest held write first, as a host whose writes overtake each other would. */
async function completeNewestFirst(): Promise<void> {
  await settle();
  while (host.held.length > 0) {
    host.held[host.held.length - 1].complete();
    await settle();
  }
}

describe('write queue', () => {
  it('lands the newest batch last even when the host finishes writes out of order', async () => {
    host.holdWrites = true;
    for (const tag of ['one', 'two', 'three']) {
      store.state.photos[0].tags = [tag];
      await settle();
    }
    expect(host.held).toHaveLength(1);
    await completeNewestFirst();
    expect(host.writesTo(TAG_FILE).map((t) => JSON.parse(t).files[0].tags[0])).toEqual(['one', 'two', 'three']);
    expect(host.text(TAG_FILE)).toBe('{"files":[{"name":"a.jpg","tags":["three"]}]}');
  });

  it('runs writes to other paths side by side and the next write after a failed one', async () => {
    host.holdWrites = true;
    const results: string[] = [];
    const track = (p: Promise<void>, name: string) => p.then(() => results.push(`${name} ok`), () => results.push(`${name} failed`));
    track(writeText('/x/1', 'a'), 'x1');
    track(writeText('/x/1', 'b'), 'x2');
    track(writeText('/y/1', 'c'), 'y1');
    host.folder('/x').folder('/y');
    await settle();
    expect(host.held.map((w) => w.contents)).toEqual(['a', 'c']);
    host.held[0].fail();
    await settle();
    expect(host.held.map((w) => w.contents)).toEqual(['c', 'b']);
    await completeNewestFirst();
    expect(results).toEqual(['x1 failed', 'x2 ok', 'y1 ok']);
    expect(host.text('/x/1')).toBe('b');
  });

  it('never lets the interface wait for a save', async () => {
    host.holdWrites = true;
    store.state.photos[0].selected = true;
    await settle();
    store.state.photos[1].selected = true;
    expect(store.state.photos.map((p) => p.selected)).toEqual([true, true]);
    await completeNewestFirst();
    expect(host.writesTo(TAG_FILE)).toHaveLength(2);
  });
});

describe('failed saves', () => {
  it('log the failure, keep the state and tell the user once until a save succeeds again', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const change = async (tag: string) => {
      store.state.photos[0].tags = [tag];
      await settle();
    };
    host.fail('writeText', { times: 2 });
    await change('a');
    await change('b');
    expect(notices).toEqual([{ kind: 'tagFileSaveFailed', dir: DIR }]);
    expect(errors).toHaveBeenCalledTimes(2);
    expect(store.state.photos[0].tags).toEqual(['b']);
    await change('c');
    expect(host.text(TAG_FILE)).toBe('{"files":[{"name":"a.jpg","tags":["c"]}]}');
    host.fail('writeText', { times: 1 });
    await change('d');
    expect(notices).toHaveLength(2);
    errors.mockRestore();
  });

  it('are told once per folder: a failure in a second folder is shown after one in the first', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const OTHER = '/other';
    host.photoFolder(OTHER, ['o.jpg']);
    const selectFirst = async () => {
      store.state.photos[0].selected = !store.state.photos[0].selected;
      await settle();
    };
    host.fail('writeText');
    await selectFirst();
    await store.loadPhotos(OTHER);
    await settle();
    await selectFirst();
    await store.loadPhotos(DIR);
    await settle();
    await selectFirst();
    expect(notices).toEqual([
      { kind: 'tagFileSaveFailed', dir: DIR },
      { kind: 'tagFileSaveFailed', dir: OTHER },
    ]);
    errors.mockRestore();
  });
});
