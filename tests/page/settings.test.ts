import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { createStore, del, set } from 'idb-keyval';
import * as settings from 'library/settings';
import { usePhotosStore } from 'library/store';
import { settle } from './fakeHost';

// The real storage, with the saves counted.
vi.mock('library/settings', async (importOriginal) => {
  const real = await importOriginal<typeof import('library/settings')>();
  return { ...real, loadSettings: vi.fn(real.loadSettings), saveSettings: vi.fn(real.saveSettings) };
});

const saves = vi.mocked(settings.saveSettings);
const database = createStore('keyval-store', 'keyval');

function freshStore() {
  setActivePinia(createPinia());
  return usePhotosStore();
}

beforeEach(async () => {
  await del(settings.SETTINGS_KEY, database);
  saves.mockClear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('setSetting', () => {
  it.each<[string, string, unknown, number, number]>([
    ['a new column count is saved once', 'photosGridColNum', 6, 6, 1],
    ['the current column count writes nothing', 'photosGridColNum', 4, 4, 0],
    ['any other name changes and writes nothing', 'photosGridColnum', 6, 4, 0],
  ])('%s', async (_, name, value, columns, writes) => {
    const store = freshStore();
    store.setSetting(name, value);
    await settle();
    expect(store.state.settings.photosGridColNum).toBe(columns);
    expect(saves).toHaveBeenCalledTimes(writes);
  });

  it('saves the whole record once per batch, and it is read back after a restart', async () => {
    const store = freshStore();
    store.setSetting('photosGridColNum', 5);
    store.setSetting('photosGridColNum', 6);
    await settle();
    expect(saves.mock.calls).toEqual([[{ photosGridColNum: 6 }]]);
    await saves.mock.results[0].value;

    const restarted = freshStore();
    expect(restarted.state.settings.photosGridColNum).toBe(4);
    await restarted.initSettings();
    expect(restarted.state.settings.photosGridColNum).toBe(6);
  });
});

describe('initSettings', () => {
  it('puts the stored record in place as it is and writes it back once', async () => {
    await set(settings.SETTINGS_KEY, { photosGridColNum: 7, theme: 'dark' }, database);
    const store = freshStore();
    await store.initSettings();
    await settle();
    expect(store.state.settings).toEqual({ photosGridColNum: 7, theme: 'dark' });
    expect(saves.mock.calls).toEqual([[{ photosGridColNum: 7, theme: 'dark' }]]);
  });

  it.each([undefined, null, false, 0, '', 6, 'six', [6]])('ignores a stored %j and writes nothing', async (stored) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    if (stored !== undefined) await set(settings.SETTINGS_KEY, stored, database);
    const store = freshStore();
    await store.initSettings();
    await settle();
    expect(store.state.settings).toEqual({ photosGridColNum: 4 });
    expect(saves).not.toHaveBeenCalled();
    store.setSetting('photosGridColNum', 5);
    expect(store.state.settings.photosGridColNum).toBe(5);
  });

  it('keeps the defaults and only logs when the database cannot be read', async () => {
    vi.mocked(settings.loadSettings).mockRejectedValueOnce(new Error('no database'));
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = freshStore();
    await expect(store.initSettings()).resolves.toBeUndefined();
    await settle();
    expect(store.state.settings).toEqual({ photosGridColNum: 4 });
    expect(logged).toHaveBeenCalledWith(expect.any(String), expect.objectContaining({ message: 'no database' }));
    expect(saves).not.toHaveBeenCalled();
  });

  it('logs a failed save and keeps the value in memory', async () => {
    saves.mockRejectedValueOnce(new Error('quota'));
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = freshStore();
    store.setSetting('photosGridColNum', 3);
    await settle();
    expect(store.state.settings.photosGridColNum).toBe(3);
    expect(logged).toHaveBeenCalledWith(expect.any(String), expect.objectContaining({ message: 'quota' }));
  });
});
