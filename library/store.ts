// The "photos" store: the library's state, derived lists, operations and the two automatic saves.
import { defineStore } from 'pinia';
import { computed, reactive, shallowRef, toRaw, watch } from 'vue';
import { filterMatcher } from './filtering';
import { photoOperations } from './operations';
import { emitNotice } from './notices';
import { sortedDefault } from './order';
import { COLOR_PALETTE, EMOJI_PALETTE, getEmojiCode } from './palettes';
import { saveSettings } from './settings';
import {
  collectTags,
  isPhotoName,
  mergeTagFile,
  readPhotoDir,
  readTagFileChecked,
  setTagFileBackupDue,
  TAG_FILE_NAME,
  writeTagFile,
} from './tagFile';
import { defaultSettings, emptyFilter, isLabelSet, onPhotoChange, Photo, type LibraryState, type Settings } from './types';

export const usePhotosStore = defineStore('photos', () => {
  const state = reactive<LibraryState>({
    photos: [],
    dir: null,
    tags: [],
    filter: emptyFilter(),
    preview: null,
    settings: defaultSettings(),
  });

  // ---- derived lists ----

  const photosTags = computed(() => {
    const tags = new Set<string>();
    for (const photo of state.photos) for (const tag of photo.tags) tags.add(tag);
    return sortedDefault(tags);
  });

  const photosColors = computed(() => {
    const colors = new Set<string>();
    for (const photo of state.photos) if (isLabelSet(photo.color)) colors.add(photo.color as string);
    return sortedDefault(colors);
  });

  const photosEmojis = computed(() => {
    const emojis = new Set<number>();
    for (const photo of state.photos) if (isLabelSet(photo.emoji)) emojis.add(photo.emoji as number);
    return sortedDefault(emojis);
  });

  const filteredPhotos = computed(() => state.photos.filter(filterMatcher(state.filter)));

  const emojiList = EMOJI_PALETTE;
  const colorHexList = COLOR_PALETTE;

  // ---- known tags ----
  // The lower-cased known tags, kept beside the list so that adding a tag never scans it.
  const knownTagKeys = new Set<string>();

  /** Puts a new known-tags list in place and rebuilds the lower-cased set (for operations that remove tags). */
  function replaceKnownTags(tags: string[]): void {
    state.tags = tags;
    knownTagKeys.clear();
    for (const tag of tags) knownTagKeys.add(tag.toLowerCase());
  }

  function addTags(tags: Iterable<string>): void {
    const added: string[] = [];
    for (const tag of tags) {
      const key = tag.toLowerCase();
      if (knownTagKeys.has(key)) continue;
      knownTagKeys.add(key);
      added.push(tag);
    }
    if (added.length > 0) state.tags = [...toRaw(state.tags), ...added];
  }

  /** Appends the tag to the known tags unless one equal to it ignoring letter case is there. */
  function addTag(tag: string): void {
    addTags([tag]);
  }

  // ---- folder ----

  function reset(): void {
    state.photos = [];
    replaceKnownTags([]);
    state.preview = null;
  }

  /** Opens a folder: its photos with the labels of its tag file. A failure leaves the state as it was. */
  async function loadPhotos(folder: string): Promise<void> {
    try {
      const entries = await readPhotoDir(folder);
      const photos = entries.filter((entry) => isPhotoName(entry.name)).map((entry) => new Photo(entry.path, entry.name));
      const tagFileListed = entries.some((entry) => entry.name === TAG_FILE_NAME);
      const read = await readTagFileChecked(folder, tagFileListed);
      const repaired = mergeTagFile(folder, photos, read.document);
      const tags = collectTags(photos);
      // One batch from here on: no view and no save sees a half-loaded state.
      reset();
      addTags(tags);
      state.dir = folder;
      state.photos = photos;
      setTagFileBackupDue(folder, read.state === 'unreadable' || repaired);
      if (read.state === 'unreadable') emitNotice({ kind: 'unreadableTagFile', dir: folder });
    } catch (err) {
      console.error(`Could not open the folder ${folder}:`, err);
    }
  }

  // ---- automatic saves ----
  // Vue runs a watcher once per flush, after all changes of the current event, so each batch
  // saves at most once. Photos report their own field changes (see Photo), so watching them costs
  // the same for 10 photos as for 10,000; the list itself is watched for being replaced.
  const photoChanges = shallowRef(0);
  const notePhotoChange = () => {
    photoChanges.value++;
  };

  let saveFailureShown = false;

  function saveTagFile(dir: string, photos: Photo[]): void {
    writeTagFile(dir, photos).then(
      () => {
        saveFailureShown = false;
      },
      (err: unknown) => {
        console.error(`Could not save the labels of ${dir}:`, err);
        if (saveFailureShown) return;
        saveFailureShown = true;
        emitNotice({ kind: 'tagFileSaveFailed', dir });
      },
    );
  }

  // `before` holds the list in place before the batch: only a folder that had photos is written.
  watch([() => state.photos, photoChanges], ([photos], [before]) => {
    if (photos !== before) {
      onPhotoChange(before, undefined);
      onPhotoChange(photos, notePhotoChange);
    }
    if (before.length === 0 || state.dir === null) return;
    saveTagFile(state.dir, photos);
  });

  watch(
    () => state.settings,
    (settings: Settings) => {
      saveSettings({ ...toRaw(settings) }).catch((err: unknown) => {
        console.error('Could not save the settings:', err);
      });
    },
    { deep: true },
  );

  return {
    state,
    photosTags,
    photosColors,
    photosEmojis,
    filteredPhotos,
    emojiList,
    colorHexList,
    reset,
    getEmojiCode,
    addTag,
    replaceKnownTags,
    loadPhotos,
    ...photoOperations(state, filteredPhotos, replaceKnownTags),
  };
});

export type PhotosStore = ReturnType<typeof usePhotosStore>;
