// The "photos" store: every state field, derived list and operation of the library, one line each.
// The bodies live in the free functions of the modules named beside them; the two automatic saves
// are saveOnChange.ts's, undo and redo labelHistory.ts's.
import { defineStore } from 'pinia';
import { computed, markRaw, reactive, toRaw } from 'vue';
import { addFilterValue, filterMatcher, isFilterEmpty, removeFilterValue, setFilterSwitch } from './filtering';
import { KnownTags } from './knownTags';
import { createLabelHistory, isLabelField } from './labelHistory';
import * as labelling from './labelling';
import * as loading from './loading';
import { COLOR_PALETTE, EMOJI_PALETTE, getEmojiCode } from './palettes';
import { changeSignal, photoChangeFanOut, untracked, type PhotoChangeListener } from './photoRecord';
import { saveOnChange } from './saveOnChange';
import * as sidecars from './sidecars';
import * as selection from './selection';
import * as settings from './settingsState';
import { defaultSettings, emptyFilter, type LibraryState, type Photo } from './types';

export const usePhotosStore = defineStore('photos', () => {
  // ---- state ----
  const state = reactive<LibraryState>({
    photos: [],
    dir: null,
    tags: [],
    filter: emptyFilter(),
    preview: null,
    settings: defaultSettings(),
  });
  const history = createLabelHistory(() => toRaw(state.tags));
  // The derived lists below walk the photos untracked and depend on this instead: one signal for
  // every label of every photo, not three dependencies a photo.
  const labelChanges = changeSignal();
  const photoChanges = photoChangeFanOut((photo, field, previous) => {
    if (isLabelField(field)) labelChanges.bump();
    history.photoChanged(photo, field, previous);
  });
  const knownTags = new KnownTags(state, history.knownTagsReplaced);

  // ---- derived lists and fixed palettes ----
  // Lists are replaced, never edited, so each of these depends on the list in place, not its entries.
  const fromLabels = <T>(derive: (photos: readonly Photo[]) => T[]) =>
    computed<T[]>((previous) => {
      const photos = toRaw(state.photos);
      labelChanges.read();
      return sameOrNew(previous, untracked(() => derive(photos)));
    });
  const photosTags = fromLabels(labelling.tagsInUse);
  const photosColors = fromLabels(labelling.colorsInUse);
  const photosEmojis = fromLabels(labelling.emojisInUse);
  // Unchanged content keeps the same list, so the grid lays out nothing when a label change
  // leaves the shown photos as they were.
  const filteredPhotos = computed<Photo[]>((previous) => {
    const photos = toRaw(state.photos);
    if (isFilterEmpty(state.filter)) return sameOrNew(previous, photos);
    const matches = filterMatcher(state.filter);
    labelChanges.read();
    return sameOrNew(previous, untracked(() => photos.filter(matches)));
  });
  const emojiList = EMOJI_PALETTE;
  const colorHexList = COLOR_PALETTE;

  // ---- folder ----
  const loadPhotos = (folder: string) => loading.loadPhotos(state, knownTags, folder, history.clear);
  const reset = () => loading.resetLibrary(state, knownTags);

  // ---- labels ----
  const addTag = (tag: string) => knownTags.add([tag]);
  const replaceKnownTags = (tags: string[]) => knownTags.replace(tags);
  const deleteTag = (tag: string) => knownTags.replace(labelling.withoutTag(state.tags, tag));
  const toggleTagPhotos = (tag: string) => labelling.toggleTagPhotos(state.photos, tag);
  const toggleEmojiPhotos = (code: number) => labelling.toggleEmojiPhotos(state.photos, code);
  const toggleColorPhotos = (color: string) => labelling.toggleColorPhotos(state.photos, color);
  const removeTagFromPhoto = (name: string, tag: string) => labelling.removeTagFromPhoto(state.photos, name, tag);
  const undo = () => history.undo(state.photos, replaceKnownTags);
  const redo = () => history.redo(state.photos, replaceKnownTags);

  // ---- XMP sidecars of the shown photos ----
  const writeSidecars = () => sidecars.writeSidecars(state.dir, filteredPhotos.value);
  const importSidecars = () => sidecars.importSidecars(state, knownTags, filteredPhotos.value);

  // ---- filter ----
  const addFilterTag = (tag: string) => addFilterValue(state.filter, 'tags', tag);
  const removeFilterTag = (tag: string) => removeFilterValue(state.filter, 'tags', tag);
  const addFilterColor = (color: string) => addFilterValue(state.filter, 'colors', color);
  const removeFilterColor = (color: string) => removeFilterValue(state.filter, 'colors', color);
  const addFilterEmoji = (code: number) => addFilterValue(state.filter, 'emojis', code);
  const removeFilterEmoji = (code: number) => removeFilterValue(state.filter, 'emojis', code);
  const showUntagged = () => setFilterSwitch(state.filter, 'untagged', true);
  const hideUntagged = () => setFilterSwitch(state.filter, 'untagged', false);
  const showNoColor = () => setFilterSwitch(state.filter, 'nocolor', true);
  const hideNoColor = () => setFilterSwitch(state.filter, 'nocolor', false);
  const showNoEmoji = () => setFilterSwitch(state.filter, 'noemoji', true);
  const hideNoEmoji = () => setFilterSwitch(state.filter, 'noemoji', false);

  // ---- selection and preview ----
  const toggleSelect = (name: string) => selection.toggleSelect(state.photos, name);
  const toggleSelectOne = (name: string) => void (state.photos = selection.toggleSelectOne(state.photos, name));
  const setPreview = (photo: Photo | null) => void (state.preview = photo);
  const photoSelect = (position: number, exclusive = false) =>
    selection.photoSelect(state, filteredPhotos.value, position, exclusive);
  const nextSelect = () => selection.nextSelect(state, filteredPhotos.value);
  const prevSelect = () => selection.prevSelect(state, filteredPhotos.value);
  const upSelect = () => selection.upSelect(state, filteredPhotos.value, state.settings.photosGridColNum);
  const downSelect = () => selection.downSelect(state, filteredPhotos.value, state.settings.photosGridColNum);
  const selectAll = () => selection.selectAll(filteredPhotos.value);
  /** Tells `listener` of every change of a photo's field as it happens; returns its removal. */
  const watchPhotoChanges = (listener: PhotoChangeListener) => photoChanges.add(listener);

  // ---- settings ----
  const setSetting = (name: string, value: unknown) => settings.setSetting(state.settings, name, value);
  const initSettings = () => settings.initSettings(state);

  saveOnChange(state, photoChanges.tell);

  return {
    state,
    photosTags,
    photosColors,
    photosEmojis,
    filteredPhotos,
    emojiList,
    colorHexList,
    getEmojiCode,
    loadPhotos,
    reset,
    addTag,
    replaceKnownTags,
    deleteTag,
    toggleTagPhotos,
    toggleEmojiPhotos,
    toggleColorPhotos,
    removeTagFromPhoto,
    undo,
    redo,
    writeSidecars,
    importSidecars,
    addFilterTag,
    removeFilterTag,
    addFilterColor,
    removeFilterColor,
    addFilterEmoji,
    removeFilterEmoji,
    showUntagged,
    hideUntagged,
    showNoColor,
    hideNoColor,
    showNoEmoji,
    hideNoEmoji,
    toggleSelect,
    toggleSelectOne,
    setPreview,
    photoSelect,
    nextSelect,
    prevSelect,
    upSelect,
    downSelect,
    selectAll,
    watchPhotoChanges,
    setSetting,
    initSettings,
  };
});

export type PhotosStore = ReturnType<typeof usePhotosStore>;

// The list seen before when the new one holds the same entries in the same order.
function sameOrNew<T>(previous: T[] | undefined, next: readonly T[]): T[] {
  if (previous !== undefined && previous.length === next.length && previous.every((entry, i) => entry === next[i])) {
    return previous;
  }
  return markRaw(next as T[]);
}
