// Undo and redo of label changes. Each batch that changes labels (tags, emoji or colour of any
// photo, or the known tags) becomes one step: the photos it changed, by name, with their labels
// before and after, and the known tags before and after. Only changed photos are kept, so a step
// costs what the change touched, not what the folder holds.
//
// Tag lists are kept by reference: the library always puts a new list in place rather than
// editing one, so a list once recorded never changes under the history.
import { toRaw } from 'vue';
import { emitNotice } from './notices';
import { PhotoMarks } from './photoRecord';
import { afterPaint } from './saveOnChange';
import type { Photo } from './types';

export type LabelField = 'tags' | 'emoji' | 'color';

export interface PhotoLabels {
  readonly tags: readonly string[];
  readonly emoji: Photo['emoji'];
  readonly color: Photo['color'];
}

export interface HistoryStep {
  readonly names: readonly string[];
  readonly before: readonly PhotoLabels[];
  readonly after: readonly PhotoLabels[];
  readonly knownTags: { readonly before: readonly string[]; readonly after: readonly string[] } | null;
  /** The labels that differ on at least one of the photos. */
  readonly fields: ReadonlySet<LabelField>;
}

export type HistoryDirection = 'undo' | 'redo';

export interface HistoryLimits {
  /** Steps kept, undo and redo together. */
  readonly steps: number;
  /** Photo records kept over all steps: a change to every photo of a folder of 10,000 fits 20 times. */
  readonly photos: number;
}

// A record (a name and two label triples) takes about 110 bytes: the budget stays near 25 MB.
export const HISTORY_LIMITS: HistoryLimits = { steps: 200, photos: 200_000 };

export function isLabelField(field: string): field is LabelField {
  return field === 'tags' || field === 'emoji' || field === 'color';
}

export function labelsOf(photo: Photo): PhotoLabels {
  return { tags: photo.tags, emoji: photo.emoji, color: photo.color };
}

export function sameTags(a: readonly string[], b: readonly string[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// ---- recording one batch ----

/**
 * What a batch has changed so far: each photo it changed, with its labels before its first change,
 * and the known tags before. The marks tell a photo already noted without a lookup.
 */
export interface PendingStep {
  readonly photos: Photo[];
  readonly before: PhotoLabels[];
  readonly noted: PhotoMarks;
  knownTags: readonly string[] | null;
}

/** A step to note a batch in; `marks` are the history's own, taken anew for it. */
export function pendingStep(marks: PhotoMarks = new PhotoMarks()): PendingStep {
  marks.newRound();
  return { photos: [], before: [], noted: marks, knownTags: null };
}

/** Notes a label change of `photo` (already made); only its first change in the batch is kept. */
export function notePhotoChange(pending: PendingStep, photo: Photo, field: LabelField, previous: unknown): void {
  if (!pending.noted.mark(photo)) return;
  pending.photos.push(photo);
  pending.before.push({
    tags: field === 'tags' ? (previous as string[]) : photo.tags,
    emoji: field === 'emoji' ? (previous as Photo['emoji']) : photo.emoji,
    color: field === 'color' ? (previous as Photo['color']) : photo.color,
  });
}

/** Notes the known-tags list about to be replaced; only the first one of the batch is kept. */
export function noteKnownTags(pending: PendingStep, previous: readonly string[]): void {
  pending.knownTags ??= previous;
}

/** A change made after the batch ended: the photo, the field and its value at the batch's end. */
export interface LaterChange {
  readonly photo: Photo;
  readonly field: LabelField;
  readonly previous: unknown;
}

/**
 * The step the batch made, with the photos whose labels really differ now; null when nothing does.
 * `later` is one change made since the batch ended, read as not made.
 */
export function closeStep(pending: PendingStep, knownTagsNow: readonly string[], later?: LaterChange): HistoryStep | null {
  const names: string[] = [];
  const before: PhotoLabels[] = [];
  const after: PhotoLabels[] = [];
  let anyTags = false;
  let anyEmoji = false;
  let anyColor = false;
  for (let i = 0; i < pending.photos.length; i++) {
    const photo = pending.photos[i];
    const was = pending.before[i];
    const now = photo === later?.photo ? { ...labelsOf(photo), [later.field]: later.previous } : labelsOf(photo);
    const tags = !sameTags(was.tags, now.tags);
    const emoji = !Object.is(was.emoji, now.emoji);
    const color = !Object.is(was.color, now.color);
    if (!tags && !emoji && !color) continue;
    anyTags ||= tags;
    anyEmoji ||= emoji;
    anyColor ||= color;
    names.push(photo.name);
    before.push(was);
    after.push(now);
  }
  const fields = new Set<LabelField>();
  if (anyTags) fields.add('tags');
  if (anyEmoji) fields.add('emoji');
  if (anyColor) fields.add('color');
  const knownTags =
    pending.knownTags !== null && !sameTags(pending.knownTags, knownTagsNow)
      ? { before: pending.knownTags, after: knownTagsNow }
      : null;
  if (names.length === 0 && knownTags === null) return null;
  return { names, before, after, knownTags, fields };
}

// ---- the two lists ----

export interface LabelHistory {
  /** Oldest first; the last one is undone next. */
  readonly undo: HistoryStep[];
  /** Oldest first; the last one is redone next. */
  readonly redo: HistoryStep[];
}

export function emptyHistory(): LabelHistory {
  return { undo: [], redo: [] };
}

export function clearHistory(history: LabelHistory): void {
  history.undo.length = 0;
  history.redo.length = 0;
}

/** Adds a new change: the redo list goes, and the oldest steps go while the limits are exceeded. */
export function pushStep(history: LabelHistory, step: HistoryStep, limits: HistoryLimits = HISTORY_LIMITS): void {
  history.redo.length = 0;
  history.undo.push(step);
  let photos = 0;
  for (const kept of history.undo) photos += kept.names.length;
  // The newest step always stays, so the last change can be undone whatever its size.
  let drop = 0;
  while (history.undo.length - drop > 1 && (history.undo.length - drop > limits.steps || photos > limits.photos)) {
    photos -= history.undo[drop].names.length;
    drop++;
  }
  if (drop > 0) history.undo.splice(0, drop);
}

/** Moves the next step to undo (or redo) over to the other list and returns it; undefined when there is none. */
export function takeStep(history: LabelHistory, direction: HistoryDirection): HistoryStep | undefined {
  const [from, to] = direction === 'undo' ? [history.undo, history.redo] : [history.redo, history.undo];
  const step = from.pop();
  if (step) to.push(step);
  return step;
}

// ---- applying a step ----

/**
 * Gives the named photos their labels from before (undo) or after (redo) the step, whether the
 * filter shows them or not, and puts the known tags back. Selection and preview stay as they are.
 * Each photo changes through its fields, as any labelling does, so views and the automatic save
 * follow.
 */
export function applyStep(
  photos: readonly Photo[],
  step: HistoryStep,
  direction: HistoryDirection,
  replaceKnownTags: (tags: string[]) => void,
): void {
  const labels = direction === 'undo' ? step.before : step.after;
  const byName = new Map<string, Photo>();
  for (const photo of toRaw(photos)) if (!byName.has(photo.name)) byName.set(photo.name, photo);
  for (let i = 0; i < step.names.length; i++) {
    const photo = byName.get(step.names[i]);
    if (photo === undefined) continue;
    photo.tags = labels[i].tags as string[];
    photo.emoji = labels[i].emoji;
    photo.color = labels[i].color;
  }
  if (step.knownTags) replaceKnownTags([...(direction === 'undo' ? step.knownTags.before : step.knownTags.after)]);
}

/** What a step changed, for the notification: which labels and on how many photos. */
export interface StepSummary {
  /** One label kind, `labels` for several, `knownTags` when no photo changed. */
  readonly labels: LabelField | 'labels' | 'knownTags';
  readonly photos: number;
}

export function summarizeStep(step: HistoryStep): StepSummary {
  const photos = step.names.length;
  if (photos === 0) return { labels: 'knownTags', photos };
  if (step.fields.size > 1) return { labels: 'labels', photos };
  const [only] = step.fields;
  return { labels: only, photos };
}

// ---- the open folder's history ----

/**
 * The history of the open folder. Changes are noted as they happen; everything noted until the
 * running task ends (one event, one batch) closes into one step. Undo and redo first close what
 * is pending, and what they change themselves is not noted.
 *
 * The step is made after the frame that shows the batch (comparing 100,000 photos would delay
 * it), or sooner, when undo, redo or another change comes first: until then no label has changed
 * since the batch ended, save the one change that comes, which is read as not yet made.
 */
export function createLabelHistory(knownTags: () => readonly string[], limits: HistoryLimits = HISTORY_LIMITS) {
  const history = emptyHistory();
  const marks = new PhotoMarks();
  let pending: PendingStep | null = null;
  // A batch that has ended, its step not made yet.
  let ended: PendingStep | null = null;
  let applying = false;

  function open(): PendingStep {
    makeStep();
    if (pending === null) {
      pending = pendingStep(marks);
      queueMicrotask(endBatch);
    }
    return pending;
  }

  function endBatch(): void {
    if (pending === null) return;
    ended = pending;
    pending = null;
    // A turn later than the tag file's text, made after the same frame: the write is on its way first.
    void afterPaint().then(() => setTimeout(() => makeStep()));
  }

  function makeStep(later?: LaterChange): void {
    if (ended === null) return;
    const step = closeStep(ended, knownTags(), later);
    ended = null;
    if (step) pushStep(history, step, limits);
  }

  function close(): void {
    endBatch();
    makeStep();
  }

  return {
    history,
    /** For the photos' change listener: any field, only labels count. */
    photoChanged(photo: Photo, field: string, previous: unknown): void {
      if (applying || !isLabelField(field)) return;
      if (ended !== null) makeStep({ photo, field, previous });
      notePhotoChange(open(), photo, field, previous);
    },
    /** Called with the known tags about to be replaced. */
    knownTagsReplaced(previous: readonly string[]): void {
      if (!applying) noteKnownTags(open(), previous);
    },
    /** Forgets every step, the one being noted included (a folder was loaded). */
    clear(): void {
      pending = null;
      ended = null;
      clearHistory(history);
    },
    /** Gives back the labels from before the last step, and says so; nothing when there is none. */
    undo(photos: readonly Photo[], replaceKnownTags: (tags: string[]) => void): void {
      stepBy('undo', photos, replaceKnownTags);
    },
    /** Makes the last undone step again, and says so; nothing when there is none. */
    redo(photos: readonly Photo[], replaceKnownTags: (tags: string[]) => void): void {
      stepBy('redo', photos, replaceKnownTags);
    },
  };

  function stepBy(direction: HistoryDirection, photos: readonly Photo[], replaceKnownTags: (tags: string[]) => void): void {
    close();
    const step = takeStep(history, direction);
    if (!step) return;
    applying = true;
    try {
      applyStep(photos, step, direction, replaceKnownTags);
    } finally {
      applying = false;
    }
    emitNotice({ kind: 'labelsHistory', direction, ...summarizeStep(step) });
  }
}
