import { describe, expect, it } from 'vitest';
import { reactive } from 'vue';
import { loadSettings, saveSettings, SETTINGS_KEY } from 'library/settings';

// Reads the record the way another build would: by database, object store and key name.
function readStored(): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('keyval-store');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('keyval', 'readonly').objectStore('keyval').get(SETTINGS_KEY);
      get.onsuccess = () => {
        db.close();
        resolve(get.result);
      };
      get.onerror = () => reject(get.error);
    };
  });
}

describe('settings storage', () => {
  it('stores a plain structured copy of a reactive record under "settings" and reads it back', async () => {
    const settings = reactive({ photosGridColNum: 6, extra: { nested: [1, 2] } });
    await saveSettings(settings);
    settings.photosGridColNum = 7;
    expect(await readStored()).toEqual({ photosGridColNum: 6, extra: { nested: [1, 2] } });
    expect(await loadSettings()).toEqual({ photosGridColNum: 6, extra: { nested: [1, 2] } });
  });
});
