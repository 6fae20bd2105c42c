import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { onNotice, type Notice } from 'library/notices';
import { writeTagFile } from 'library/tagFile';
import { FakeHost, installFakeHost, settle } from './fakeHost';

const DIR = '/pics';
const OTHER = '/other';
const TAG_FILE = `${DIR}/.pixlore`;
const BACKUP = `${DIR}/.pixlore.bak`;
const encode = (text: string) => new TextEncoder().encode(text);

const unreadable: [string, Uint8Array][] = [
  ['not UTF-8', new Uint8Array([0x5b, 0x7b, 0x22, 0xc3, 0x28, 0x22, 0x7d, 0x5d])],
  ['not JSON', encode('{"files":[{"name":"a.jpg","tags":["x"]}')],
  ['a byte-order mark before valid JSON', encode('\ufeff{"files":[{"name":"a.jpg","tags":["x"]}]}')],
];

let host: FakeHost;
let store: PhotosStore;
let notices: Notice[];
let unsubscribe: () => void;

beforeEach(() => {
  host = installFakeHost();
  host.photoFolder(DIR, ['a.jpg', 'b.jpg']).photoFolder(OTHER, ['o.jpg']);
  setActivePinia(createPinia());
  store = usePhotosStore();
  notices = [];
  unsubscribe?.();
  unsubscribe = onNotice((n) => notices.push(n));
});

async function selectFirst(): Promise<void> {
  store.state.photos[0].selected = !store.state.photos[0].selected;
  await settle();
}

describe('an unreadable tag file', () => {
  it.each(unreadable)('%s: opens without labels, is kept byte for byte before the first write, once per load', async (_, bytes) => {
    host.file(TAG_FILE, bytes);
    host.file(BACKUP, 'older backup');
    await store.loadPhotos(DIR);
    await settle();
    expect(store.state.photos.map((p) => p.tags)).toEqual([[], []]);
    expect(notices).toEqual([{ kind: 'unreadableTagFile', dir: DIR }]);
    expect(host.callsOf('copyFileTo')).toEqual([]);

    await selectFirst();
    expect(host.bytes(BACKUP)).toEqual(bytes);
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
    const order = host.calls.map((c) => c.command).filter((c) => c === 'copyFileTo' || c === 'writeText');
    expect(order).toEqual(['copyFileTo', 'writeText']);

    await selectFirst();
    expect(host.callsOf('copyFileTo')).toHaveLength(1);
    expect(host.bytes(BACKUP)).toEqual(bytes);
  });

  it('is kept before the write that the load itself causes', async () => {
    const [, bytes] = unreadable[2];
    host.file(TAG_FILE, bytes);
    await store.loadPhotos(OTHER);
    await store.loadPhotos(DIR);
    await settle();
    expect(host.bytes(BACKUP)).toEqual(bytes);
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
  });

  it('is kept again when the folder is loaded again while still unreadable', async () => {
    const [, bytes] = unreadable[1];
    host.file(TAG_FILE, bytes);
    host.fail('writeText', { path: TAG_FILE });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await store.loadPhotos(DIR);
    await selectFirst();
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toHaveLength(1);
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toHaveLength(2);
    expect(host.bytes(TAG_FILE)).toEqual(bytes);
    vi.restoreAllMocks();
  });

  it('is not replaced when keeping the copy fails, which counts as a failed save', async () => {
    const [, bytes] = unreadable[0];
    host.file(TAG_FILE, bytes);
    host.fail('copyFileTo', { times: 1 });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.bytes(TAG_FILE)).toEqual(bytes);
    expect(host.callsOf('writeText')).toEqual([]);
    expect(notices.map((n) => n.kind)).toEqual(['unreadableTagFile', 'tagFileSaveFailed']);
    expect(errors).toHaveBeenCalledTimes(1);

    await selectFirst();
    expect(host.bytes(BACKUP)).toEqual(bytes);
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
    errors.mockRestore();
  });

  it('is kept before any tag-file write into that folder, not only the automatic save', async () => {
    const [, bytes] = unreadable[1];
    host.file(TAG_FILE, bytes);
    await store.loadPhotos(DIR);
    await writeTagFile(DIR, []);
    expect(host.bytes(BACKUP)).toEqual(bytes);
  });
});

describe('a tag file that is not unreadable is written as before', () => {
  it.each<[string, string | undefined]>([
    ['missing', undefined],
    ['readable', '{"files":[{"name":"a.jpg","tags":["x"]}]}'],
    ['null', 'null'],
    ['false', 'false'],
    ['zero', '0'],
    ['empty text', '""'],
    ['the older list form', '[]'],
  ])('%s: no copy, no notice', async (_, text) => {
    if (text !== undefined) host.file(TAG_FILE, text);
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toEqual([]);
    expect(host.bytes(BACKUP)).toBeUndefined();
    expect(notices).toEqual([]);
    expect(host.writesTo(TAG_FILE)).toHaveLength(1);
  });

  it('a tag file made unreadable after a clean load is not copied', async () => {
    host.file(TAG_FILE, '[]');
    await store.loadPhotos(DIR);
    host.file(TAG_FILE, '\ufeff[]');
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toEqual([]);
  });
});

describe('a tag file with labels of the wrong kind', () => {
  it('is kept before it is replaced, without telling the user it was unreadable', async () => {
    const text = '[{"name":"a.jpg","tags":["x",7],"emoji":"thumbup"}]';
    host.file(TAG_FILE, text);
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.text(BACKUP)).toBe(text);
    expect(host.text(TAG_FILE)).toBe('{"files":[{"name":"a.jpg","tags":["x"]}]}');
    expect(notices).toEqual([]);
  });
});
