// The tag file's text: reading it into a document, giving the photos their labels from it, and
// writing it back from the photos. No file access here (see tagFile.ts).
import { toRaw } from 'vue';
import { isLabelSet, type Photo, type TagFileEntry } from './types';

export class TagFileError extends Error {
  override name = 'TagFileError';
}

/**
 * What reading the tag file found. `unreadable` is a file that exists but is not UTF-8 or not JSON
 * (a byte-order mark included); its document reads as null like a missing file's.
 */
export type TagFileRead =
  | { state: 'missing'; document: null }
  | { state: 'unreadable'; document: null }
  | { state: 'read'; document: unknown };

/** The document of a tag file's text: the older list form wrapped, an empty value as null. */
export function parseTagFile(text: string): TagFileRead {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { state: 'unreadable', document: null };
  }
  if (Array.isArray(value)) return { state: 'read', document: { files: value } };
  if (value === null || value === false || value === 0 || value === '') return { state: 'read', document: null };
  return { state: 'read', document: value };
}

type Entry = Record<string, unknown>;

/**
 * Gives each photo the labels of the first entry with its exact name. Fails where the document has no
 * "files" list, where a null entry comes before a photo's match, or where a matching entry has no tags.
 * Members of the wrong kind become absent labels: non-text tags are dropped, an emoji that is not a
 * code point and a colour that is not text are left out. Returns whether any member was.
 */
export function mergeTagFile(folder: string, photos: Photo[], document: unknown): boolean {
  if (document === null || photos.length === 0) return false;
  const files = (document as { files?: unknown }).files;
  if (!Array.isArray(files)) {
    throw new TagFileError(`the tag file of ${folder} has no "files" list`);
  }
  const byName = new Map<string, Entry>();
  let nullEntry = false;
  for (const entry of files as unknown[]) {
    if (entry === null) {
      nullEntry = true;
      break;
    }
    if (typeof entry !== 'object' || Array.isArray(entry)) continue;
    const name = (entry as Entry).name;
    if (typeof name === 'string' && !byName.has(name)) byName.set(name, entry as Entry);
  }
  let repaired = false;
  for (const photo of photos) {
    const entry = byName.get(photo.name);
    if (entry === undefined) {
      if (nullEntry) throw new TagFileError(`the tag file of ${folder} holds a null entry`);
      continue;
    }
    repaired = applyEntry(folder, photo, entry) || repaired;
  }
  return repaired;
}

// Views draw an emoji as the character of its code, so anything else would break them.
function isCodePoint(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 0x10ffff;
}

function applyEntry(folder: string, photo: Photo, entry: Entry): boolean {
  const { tags, emoji, color } = entry;
  if (tags === undefined || tags === null) {
    throw new TagFileError(`the tag file of ${folder} gives "${photo.name}" no tags`);
  }
  let repaired = false;
  if (Array.isArray(tags) && tags.every((tag) => typeof tag === 'string')) {
    photo.tags = tags.slice();
  } else {
    photo.tags = Array.isArray(tags) ? tags.filter((tag): tag is string => typeof tag === 'string') : [];
    repaired = true;
  }
  if ('emoji' in entry) {
    if (emoji === null || isCodePoint(emoji)) photo.emoji = emoji;
    else repaired = true;
  }
  if ('color' in entry) {
    if (color === null || typeof color === 'string') photo.color = color;
    else repaired = true;
  }
  return repaired;
}

/** The distinct tags of the photos (exact comparison), in order of first appearance. */
export function collectTags(photos: readonly Photo[]): string[] {
  const seen = new Set<string>();
  for (const photo of photos) {
    for (const tag of photo.tags) seen.add(tag);
  }
  return [...seen];
}

/** A photo's fields that the tag file holds, as they were at some earlier moment (each one that changed since). */
export type EarlierLabels = Partial<Pick<Photo, 'name' | 'tags' | 'emoji' | 'color'>>;

/**
 * The tag file's text for these photos: compact, one entry per labelled photo, in their order.
 * A member without a value at all (undefined) is left out; JSON.stringify escapes only what JSON
 * requires and writes a number that is not finite as null. `earlier` gives, for photos changed
 * since the moment the text is of, their fields at that moment.
 *
 * A name that is not UTF-8 holds a lone surrogate for each byte that is not text (paths.ts).
 * JSON.stringify writes it as the escape \udcXY, so the file stays UTF-8 text, JSON.parse gives
 * back exactly the name the listing gave, and the entry finds its photo after a reload. Names
 * that are text are written as before. (Raw bytes would make the file unreadable as text, and
 * U+FFFD would give caf\xe9.jpg and caf\xe8.jpg one entry.)
 */
export function serializeTagFile(photos: readonly Photo[], earlier?: ReadonlyMap<Photo, EarlierLabels>): string {
  const files: TagFileEntry[] = [];
  for (const proxied of toRaw(photos)) {
    const photo = toRaw(proxied);
    const was = earlier?.get(photo);
    const tags = was && 'tags' in was ? (was.tags as string[]) : photo.tags;
    const emoji = was && 'emoji' in was ? was.emoji : photo.emoji;
    const color = was && 'color' in was ? was.color : photo.color;
    if (tags.length === 0 && !isLabelSet(emoji) && !isLabelSet(color)) continue;
    const name = was && 'name' in was ? (was.name as string) : photo.name;
    files.push({ name, tags: toRaw(tags), emoji, color });
  }
  return JSON.stringify({ files });
}
