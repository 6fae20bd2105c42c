import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { onNotice, type Notice } from 'library/notices';
import { writeTagFile } from 'library/tagFile';
import { backupNames, freeBackupName } from 'library/tagFileBackup';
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
    expect(notices[1]).toEqual({ kind: 'tagFileKept', dir: DIR, name: '.pixlore.bak' });

    await selectFirst();
    expect(host.callsOf('copyFileTo')).toHaveLength(1);
    expect(host.bytes(BACKUP)).toEqual(bytes);
    expect(notices).toHaveLength(2);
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

  it('is checked again when the folder is loaded again while still unreadable, and not copied twice', async () => {
    const [, bytes] = unreadable[1];
    host.file(TAG_FILE, bytes);
    host.fail('writeText', { path: TAG_FILE });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await store.loadPhotos(DIR);
    await selectFirst();
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toHaveLength(1);
    host.file(BACKUP, 'changed since');
    await store.loadPhotos(DIR);
    await selectFirst();
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toEqual([
      [TAG_FILE, BACKUP],
      [TAG_FILE, `${BACKUP}.1`],
    ]);
    expect(host.bytes(TAG_FILE)).toEqual(bytes);
    expect(host.text(BACKUP)).toBe('changed since');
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
  it('is kept before it is replaced, telling the user where, not that it was unreadable', async () => {
    const text = '[{"name":"a.jpg","tags":["x",7],"emoji":"thumbup"}]';
    host.file(TAG_FILE, text);
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.text(BACKUP)).toBe(text);
    expect(host.text(TAG_FILE)).toBe('{"files":[{"name":"a.jpg","tags":["x"]}]}');
    expect(notices).toEqual([{ kind: 'tagFileKept', dir: DIR, name: '.pixlore.bak' }]);
  });
});

describe('the name of a new backup', () => {
  it.each<[string, string, string[]]>([
    ['none yet', '.pixlore.bak', ['a.jpg', '.pixlore']],
    ['the plain one taken', '.pixlore.bak.1', ['.pixlore.bak']],
    ['the plain and the first taken', '.pixlore.bak.2', ['.pixlore.bak.1', '.pixlore.bak']],
    ['a gap is filled', '.pixlore.bak.1', ['.pixlore.bak', '.pixlore.bak.2', '.pixlore.bak.3']],
    ['only numbered ones', '.pixlore.bak', ['.pixlore.bak.1']],
    ['names that only look alike', '.pixlore.bak.1', ['.pixlore.bak', '.pixlore.bak.01', '.pixlore.bak.1.txt', '.PIXLORE.BAK.1', '.pixlore.bak.']],
    ['a huge number taken', '.pixlore.bak.1', ['.pixlore.bak', '.pixlore.bak.99999999999999999999']],
    ['a thousand taken', '.pixlore.bak.1001', ['.pixlore.bak', ...Array.from({ length: 1000 }, (_, i) => `.pixlore.bak.${i + 1}`)]],
  ])('%s → %s', (_, expected, names) => {
    expect(freeBackupName(names)).toBe(expected);
  });

  it('lists the backups of a folder plain first, then by number', () => {
    expect(backupNames(['.pixlore.bak.10', 'x.jpg', '.pixlore.bak.2', '.pixlore.bak', '.pixlore.bak.02', '.pixlore'])).toEqual([
      '.pixlore.bak',
      '.pixlore.bak.2',
      '.pixlore.bak.10',
    ]);
  });
});

describe('a backup never replaces another one', () => {
  const [, bytes] = unreadable[1];

  async function loadAndSave(): Promise<void> {
    await store.loadPhotos(DIR);
    await selectFirst();
  }

  it.each<[string, () => void, string, string[]]>([
    ['an older backup with other bytes', () => host.file(BACKUP, 'older'), '.pixlore.bak.1', ['older', 'new']],
    [
      'two older backups with other bytes',
      () => host.file(BACKUP, 'older').file(`${BACKUP}.1`, 'old'),
      '.pixlore.bak.2',
      ['older', 'old', 'new'],
    ],
    ['a folder in the backup\'s place', () => host.folder(BACKUP), '.pixlore.bak.1', ['new']],
  ])('%s: the copy goes to the next free name, and the notice names it', async (_, arrange, name, kept) => {
    host.file(TAG_FILE, bytes);
    arrange();
    await loadAndSave();
    const inFolder = [...host.nodes.keys()].filter((p) => p.startsWith(`${DIR}/`)).map((p) => p.slice(DIR.length + 1));
    const texts = backupNames(inFolder)
      .map((n) => host.text(`${DIR}/${n}`))
      .filter((t) => t !== undefined);
    expect(texts).toEqual(kept.map((t) => (t === 'new' ? new TextDecoder().decode(bytes) : t)));
    expect(host.callsOf('copyFileTo')).toEqual([[TAG_FILE, `${DIR}/${name}`]]);
    expect(notices.at(-1)).toEqual({ kind: 'tagFileKept', dir: DIR, name });
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
  });

  it.each([
    ['the plain backup', BACKUP],
    ['a numbered backup', `${BACKUP}.3`],
  ])('bytes already kept in %s are not copied again; the notice names that file', async (_, existing) => {
    host.file(TAG_FILE, bytes);
    host.file(BACKUP, 'older');
    host.file(existing, bytes);
    await loadAndSave();
    expect(host.callsOf('copyFileTo')).toEqual([]);
    expect(notices.at(-1)).toEqual({ kind: 'tagFileKept', dir: DIR, name: existing.slice(DIR.length + 1) });
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
  });

  it('a tag file removed since the load leaves nothing to keep: the save goes ahead', async () => {
    host.file(TAG_FILE, bytes);
    await store.loadPhotos(DIR);
    host.nodes.delete(TAG_FILE);
    await selectFirst();
    expect(host.callsOf('copyFileTo')).toEqual([]);
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
    expect(notices.map((n) => n.kind)).toEqual(['unreadableTagFile']);
  });
});

describe('a tag file too large to read', () => {
  // The host refuses a read over its command's limit ("too large"): readText at 64 MiB, readBytes
  // at 512 MiB. The file's own bytes here are a valid tag file: its size alone makes it unreadable.
  const bytes = encode('{"files":[{"name":"a.jpg","tags":["kept"]}]}');
  const tooLarge = (command: 'readText' | 'readBytes') =>
    host.fail(command, { path: TAG_FILE, message: `${command} failed: ${TAG_FILE}: too large` });

  it('for text but not for bytes is kept byte for byte before it is first replaced', async () => {
    host.file(TAG_FILE, bytes);
    tooLarge('readText');
    await store.loadPhotos(DIR);
    await settle();
    expect(store.state.photos.map((p) => p.tags)).toEqual([[], []]);
    expect(notices).toEqual([{ kind: 'unreadableTagFile', dir: DIR }]);

    await selectFirst();
    expect(host.bytes(BACKUP)).toEqual(bytes);
    expect(host.text(TAG_FILE)).toBe('{"files":[]}');
    expect(notices.at(-1)).toEqual({ kind: 'tagFileKept', dir: DIR, name: '.pixlore.bak' });
  });

  it('even for bytes is never replaced: every save fails and says so, the file stays whole', async () => {
    host.file(TAG_FILE, bytes);
    tooLarge('readText');
    tooLarge('readBytes');
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await store.loadPhotos(DIR);
    await selectFirst();
    await selectFirst();
    await writeTagFile(DIR, store.state.photos).catch(() => {});
    await store.loadPhotos(DIR);
    await selectFirst();
    expect(host.callsOf('writeText')).toEqual([]);
    expect(host.callsOf('copyFileTo')).toEqual([]);
    expect(host.bytes(TAG_FILE)).toEqual(bytes);
    expect(notices.map((n) => n.kind)).toEqual(['unreadableTagFile', 'tagFileSaveFailed', 'unreadableTagFile']);
    expect(errors).toHaveBeenCalled();
    errors.mockRestore();
  });
});
