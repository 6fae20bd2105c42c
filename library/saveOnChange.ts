// How a change becomes a write: the two automatic saves of the "photos" store.
//
// Photos: every assignment that changes a photo's field calls the one listener its hidden record
// holds (photoRecord.ts). The store makes the listener note the change, and a watcher over the
// photo list and that note writes the tag file. Vue runs a watcher once per flush, after all changes of the current event, so each batch
// writes at most once, and watching costs the same for 10 photos as for 10,000. The list itself is
// watched for being replaced: the new list's photos then report to the listener, the old ones no
// longer. A batch writes only when the list in place before it held photos: the first folder
// opened is left as it is until something changes, one opened over a folder with photos is
// written at once. The write takes its place in the file's write queue at once, but its text is
// made only after the frame that shows the change has been painted: labelling thousands of photos
// shows first and is written just after. Until its text is made, a write keeps the fields that
// later changes replace, so each write still holds its own batch.
//
// Settings: a deep watcher stores the whole record after every batch that changed it.
import { toRaw, watch } from 'vue';
import { emitNotice } from './notices';
import { changeSignal, onPhotoChange, type PhotoChangeListener } from './photoRecord';
import { saveSettings } from './settings';
import { writeTagFileText } from './tagFile';
import { serializeTagFile, type EarlierLabels } from './tagFileText';
import type { LibraryState, Photo, Settings } from './types';

/**
 * Resolves after the next frame has been painted (a task posted from the frame's animation
 * callback runs once it is), or after 200 ms when no frame comes (a hidden window paints none).
 */
export function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 200);
    if (typeof requestAnimationFrame !== 'function') return;
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

/**
 * The writes whose text is not made yet, oldest first, and what each must read instead of the
 * photos as they are now. A change is noted once, in the newest write's record only, with the
 * field's value from before it, which is its value at the end of that write's batch. An older
 * write finds a field in the first record from its own on that holds it: a change costs the same
 * however many writes wait.
 */
export class UnwrittenBatches {
  private readonly records: Map<Photo, EarlierLabels>[] = [];

  /** A write of the batch that just ended; its text waits. */
  open(): Map<Photo, EarlierLabels> {
    const record = new Map<Photo, EarlierLabels>();
    this.records.push(record);
    return record;
  }

  note(photo: Photo, field: keyof EarlierLabels, previous: unknown): void {
    const newest = this.records.at(-1);
    if (newest === undefined) return;
    const was = newest.get(photo);
    if (!was) newest.set(photo, { [field]: previous });
    else if (!(field in was)) Object.assign(was, { [field]: previous });
  }

  /** The fields as they were at the end of the write's batch, where they changed since; the write is no longer waiting. */
  close(record: Map<Photo, EarlierLabels>): Map<Photo, EarlierLabels> {
    const at = this.records.indexOf(record);
    if (at < 0) return record;
    for (const later of this.records.slice(at + 1)) fillFrom(record, later);
    // A write made out of turn (another folder's queue) leaves what it held to the one before it.
    if (at > 0) fillFrom(this.records[at - 1], record);
    this.records.splice(at, 1);
    return record;
  }
}

// Gives `into` every field of `from` that it lacks; its own values stand.
function fillFrom(into: Map<Photo, EarlierLabels>, from: ReadonlyMap<Photo, EarlierLabels>): void {
  for (const [photo, was] of from) {
    const mine = into.get(photo);
    if (!mine) {
      into.set(photo, { ...was });
      continue;
    }
    for (const field of Object.keys(was) as (keyof EarlierLabels)[]) {
      if (!(field in mine)) Object.assign(mine, { [field]: was[field] });
    }
  }
}

/**
 * Starts both automatic saves of the state (in the caller's effect scope). A failed tag-file write
 * is logged and shown once per folder until a write there succeeds again; a failed settings write
 * is only logged.
 * `alsoTell` hears of every change of a photo field as it happens (the label history).
 */
export function saveOnChange(state: LibraryState, alsoTell?: PhotoChangeListener): void {
  const photoChanges = changeSignal();
  const unwritten = new UnwrittenBatches();
  const notePhotoChange: PhotoChangeListener = (photo, field, previous) => {
    photoChanges.bump();
    if (field !== 'selected' && field !== 'path') unwritten.note(photo, field, previous);
    alsoTell?.(photo, field, previous);
  };
  // Folders whose last save failed and the user has been told so: told once per folder until a
  // save there succeeds, so a failure in another folder is still shown.
  const saveFailuresShown = new Set<string>();

  function saveTagFile(dir: string, photos: Photo[]): void {
    const batch = unwritten.open();
    const makeText = async () => {
      try {
        await afterPaint();
      } catch (err) {
        unwritten.close(batch);
        throw err;
      }
      return serializeTagFile(photos, unwritten.close(batch));
    };
    writeTagFileText(dir, makeText).then(
      () => {
        saveFailuresShown.delete(dir);
      },
      (err: unknown) => {
        console.error(`Could not save the labels of ${dir}:`, err);
        if (saveFailuresShown.has(dir)) return;
        saveFailuresShown.add(dir);
        emitNotice({ kind: 'tagFileSaveFailed', dir });
      },
    );
  }

  // A list put in place reports at once, so that no change made before the flush goes unnoted.
  watch(
    () => toRaw(state.photos),
    (photos, before) => {
      onPhotoChange(before, undefined);
      onPhotoChange(photos, notePhotoChange);
    },
    { flush: 'sync' },
  );
  // `before` holds the list in place before the batch: only a folder that had photos is written.
  watch([() => toRaw(state.photos), photoChanges.read], ([photos], [before]) => {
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
}
