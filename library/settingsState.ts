// The store's settings: setting one by name, and putting the stored record in place at start.
import { loadSettings } from './settings';
import type { LibraryState, Settings } from './types';

/** Sets one setting by name; names the library does not know are ignored. */
export function setSetting(settings: Settings, name: string, value: unknown): void {
  if (name === 'photosGridColNum') settings.photosGridColNum = value as number;
}

/** Puts the stored settings in place of the defaults; a failure is only logged. */
export async function initSettings(state: Pick<LibraryState, 'settings'>): Promise<void> {
  try {
    const stored = await loadSettings();
    if (!stored) return;
    // Only a record can stand in for the settings: anything else would make the next
    // setSetting throw, so it is left in the database and the defaults stay.
    if (typeof stored !== 'object' || Array.isArray(stored)) {
      console.error('Ignoring stored settings that are not a record:', stored);
      return;
    }
    state.settings = stored as Settings;
  } catch (err) {
    console.error('Could not read the settings:', err);
  }
}
