import type { ComputedRef } from 'vue';
import { loadSettings } from './settings';
import type { LibraryState, Photo, Settings } from './types';
import * as labelling from './labelling';
import * as filtering from './filtering';
import * as selection from './selection';

/**
 * The store's operations on labels, the filter, the selection and the settings.
 * `replaceKnownTags` puts a new known-tags list in place, keeping the store's lower-cased set in step.
 */
export function photoOperations(
  state: LibraryState,
  filteredPhotos: ComputedRef<Photo[]>,
  replaceKnownTags: (tags: string[]) => void,
) {
  return {
    deleteTag(tag: string): void {
      replaceKnownTags(labelling.withoutTag(state.tags, tag));
    },
    toggleTagPhotos: (tag: string) => labelling.toggleTagPhotos(state.photos, tag),
    toggleEmojiPhotos: (code: number) => labelling.toggleEmojiPhotos(state.photos, code),
    toggleColorPhotos: (color: string) => labelling.toggleColorPhotos(state.photos, color),
    removeTagFromPhoto: (name: string, tag: string) => labelling.removeTagFromPhoto(state.photos, name, tag),

    addFilterTag: (tag: string) => filtering.addFilterValue(state.filter, 'tags', tag),
    removeFilterTag: (tag: string) => filtering.removeFilterValue(state.filter, 'tags', tag),
    showUntagged(): void {
      state.filter.untagged = true;
    },
    hideUntagged(): void {
      state.filter.untagged = false;
    },
    addFilterColor: (color: string) => filtering.addFilterValue(state.filter, 'colors', color),
    removeFilterColor: (color: string) => filtering.removeFilterValue(state.filter, 'colors', color),
    showNoColor(): void {
      state.filter.nocolor = true;
    },
    hideNoColor(): void {
      state.filter.nocolor = false;
    },
    addFilterEmoji: (code: number) => filtering.addFilterValue(state.filter, 'emojis', code),
    removeFilterEmoji: (code: number) => filtering.removeFilterValue(state.filter, 'emojis', code),
    showNoEmoji(): void {
      state.filter.noemoji = true;
    },
    hideNoEmoji(): void {
      state.filter.noemoji = false;
    },

    toggleSelect: (name: string) => selection.toggleSelect(state.photos, name),
    toggleSelectOne(name: string): void {
      state.photos = selection.toggleSelectOne(state.photos, name);
    },
    setPreview(photo: Photo | null): void {
      state.preview = photo;
    },
    photoSelect: (position: number, exclusive = false) =>
      selection.photoSelect(state, filteredPhotos.value, position, exclusive),
    nextSelect: () => selection.nextSelect(state, filteredPhotos.value),
    prevSelect: () => selection.prevSelect(state, filteredPhotos.value),
    upSelect: () => selection.upSelect(state, filteredPhotos.value, state.settings.photosGridColNum),
    downSelect: () => selection.downSelect(state, filteredPhotos.value, state.settings.photosGridColNum),
    selectAll: () => selection.selectAll(filteredPhotos.value),

    setSetting(name: string, value: unknown): void {
      if (name === 'photosGridColNum') state.settings.photosGridColNum = value as number;
    },

    /** Puts the stored settings in place of the defaults; a failure is only logged. */
    async initSettings(): Promise<void> {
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
    },
  };
}
