// Persisted settings. Placeholder: the settings store module replaces this file.
import type { Settings } from './types';

/** Writes the settings record; the automatic save calls it after every change. */
export async function saveSettings(_settings: Settings): Promise<void> {}
