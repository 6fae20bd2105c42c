import { createStore, get, set } from 'idb-keyval';
import { toRaw } from 'vue';
import type { Settings } from './types';

export const SETTINGS_KEY = 'settings';

// The web view's own key-value database; idb-keyval opens it on first use and keeps the handle.
const settingsStore = createStore('keyval-store', 'keyval');

/** The stored settings record, or undefined when none is stored. */
export function loadSettings(): Promise<unknown> {
  return get(SETTINGS_KEY, settingsStore);
}

/** Stores a plain copy of the record; resolves once the write is committed. */
export function saveSettings(settings: Settings): Promise<void> {
  return set(SETTINGS_KEY, plainCopy(settings), settingsStore);
}

// The record in the store is reactive; IndexedDB can only clone the plain values under it.
function plainCopy(value: unknown): unknown {
  const raw = toRaw(value);
  if (Array.isArray(raw)) return raw.map(plainCopy);
  if (raw !== null && typeof raw === 'object') {
    const proto = Object.getPrototypeOf(raw);
    if (proto === Object.prototype || proto === null) {
      return Object.fromEntries(Object.entries(raw).map(([key, member]) => [key, plainCopy(member)]));
    }
  }
  return raw;
}

