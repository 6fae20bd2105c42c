// Opening a folder: its photos with the labels of its tag file, put in place in one batch.
import { markRaw } from 'vue';
import type { KnownTags } from './knownTags';
import { emitNotice } from './notices';
import { isPhotoName, readPhotoDir } from './photoFolder';
import { readTagFileChecked, setTagFileBackupDue, TAG_FILE_NAME } from './tagFile';
import { collectTags, mergeTagFile } from './tagFileText';
import { Photo, type LibraryState } from './types';

/** Empties the library: no photos, no known tags, no preview. The folder and the filter stay. */
export function resetLibrary(state: LibraryState, knownTags: KnownTags): void {
  state.photos = markRaw([]);
  knownTags.replace([]);
  state.preview = null;
}

/**
 * Opens a folder: its photos with the labels of its tag file. A failure leaves the state as it was.
 * `loaded` runs at the end of the batch that puts the folder in place (the label history starts anew).
 */
export async function loadPhotos(
  state: LibraryState,
  knownTags: KnownTags,
  folder: string,
  loaded?: () => void,
): Promise<void> {
  try {
    const entries = await readPhotoDir(folder);
    const photos = entries.filter((entry) => isPhotoName(entry.name)).map((entry) => new Photo(entry.path, entry.name));
    const tagFileListed = entries.some((entry) => entry.name === TAG_FILE_NAME);
    const read = await readTagFileChecked(folder, tagFileListed);
    const repaired = mergeTagFile(folder, photos, read.document);
    const tags = collectTags(photos);
    // One batch from here on: no view and no save sees a half-loaded state.
    resetLibrary(state, knownTags);
    knownTags.add(tags);
    state.dir = folder;
    state.photos = markRaw(photos);
    setTagFileBackupDue(folder, read.state === 'unreadable' || repaired);
    if (read.state === 'unreadable') emitNotice({ kind: 'unreadableTagFile', dir: folder });
    loaded?.();
  } catch (err) {
    console.error(`Could not open the folder ${folder}:`, err);
  }
}
