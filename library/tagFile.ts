// The folder's tag file `.pixlore`: listing a folder, reading and merging the tag file, writing it.
import { toRaw } from 'vue';
import { copyFileTo, listFolder, readText, writeText, type FolderEntry } from './host';
import { joinPath } from './paths';
import { isLabelSet, type Photo } from './types';

export const TAG_FILE_NAME = '.pixlore';
/** Where the bytes of a tag file that could not be read are kept before it is first replaced. */
export const TAG_FILE_BACKUP_NAME = '.pixlore.bak';

export class TagFileError extends Error {
  override name = 'TagFileError';
}

export function tagFilePath(folder: string): string {
  return joinPath(folder, TAG_FILE_NAME);
}

const PHOTO_NAME = /\.(?:jpg|jpeg|png|gif|svg)(?:$|[?#])/i;

/** Whether a listing entry counts as a photo: judged by its name alone, anywhere in it. */
export function isPhotoName(name: string): boolean {
  return PHOTO_NAME.test(name);
}

export async function readPhotoDir(folder: string): Promise<FolderEntry[]> {
  const entries = await listFolder(folder);
  return entries.map((entry) => ({ path: entry.path, name: entry.name ?? '' }));
}

/**
 * What reading the tag file found. `unreadable` is a file that exists but is not UTF-8 or not JSON
 * (a byte-order mark included); its document reads as null like a missing file's.
 */
export type TagFileRead =
  | { state: 'missing'; document: null }
  | { state: 'unreadable'; document: null }
  | { state: 'read'; document: unknown };

function interpret(text: string): TagFileRead {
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

/**
 * Reads the tag file. `exists` tells, from the folder's listing, whether the file is there: a read
 * that fails then means an unreadable file rather than a missing one. Never fails.
 */
export async function readTagFileChecked(folder: string, exists: boolean): Promise<TagFileRead> {
  let text: string;
  try {
    text = await readText(tagFilePath(folder));
  } catch {
    return exists ? { state: 'unreadable', document: null } : { state: 'missing', document: null };
  }
  return interpret(text);
}

/** The tag file's document as read (its members unchecked, the older list form wrapped), or null. */
export async function readTagFile(folder: string): Promise<unknown> {
  return (await readTagFileChecked(folder, false)).document;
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

const NEEDS_ESCAPE = /["\\\u0000-\u001f\ud800-\udfff]/;
const SHORT_ESCAPES: Record<number, string> = { 8: '\\b', 9: '\\t', 10: '\\n', 12: '\\f', 13: '\\r' };

function unicodeEscape(code: number): string {
  return '\\u' + code.toString(16).padStart(4, '0');
}

/** A JSON string with only the escapes JSON requires; everything else stays as it is. */
export function jsonString(text: string): string {
  if (!NEEDS_ESCAPE.test(text)) return '"' + text + '"';
  let out = '"';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    let escaped: string;
    if (code === 0x22) escaped = '\\"';
    else if (code === 0x5c) escaped = '\\\\';
    else if (code < 0x20) escaped = SHORT_ESCAPES[code] ?? unicodeEscape(code);
    else if (code >= 0xd800 && code <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        i++;
        continue;
      }
      escaped = unicodeEscape(code);
    } else if (code >= 0xdc00 && code <= 0xdfff) escaped = unicodeEscape(code);
    else continue;
    out += text.slice(start, i) + escaped;
    start = i + 1;
  }
  return out + text.slice(start) + '"';
}

function jsonNumber(value: number): string {
  return Number.isFinite(value) ? String(value) : 'null';
}

function hasLabel(photo: Photo): boolean {
  return photo.tags.length > 0 || isLabelSet(photo.emoji) || isLabelSet(photo.color);
}

/** The tag file's text for these photos: compact, one entry per labelled photo, in their order. */
export function serializeTagFile(photos: readonly Photo[]): string {
  const parts: string[] = [];
  for (const proxied of toRaw(photos)) {
    const photo = toRaw(proxied);
    if (!hasLabel(photo)) continue;
    let entry = '{"name":' + jsonString(photo.name) + ',"tags":[' + toRaw(photo.tags).map(jsonString).join(',') + ']';
    if (photo.emoji !== undefined) entry += ',"emoji":' + (photo.emoji === null ? 'null' : jsonNumber(photo.emoji));
    if (photo.color !== undefined) entry += ',"color":' + (photo.color === null ? 'null' : jsonString(photo.color));
    parts.push(entry + '}');
  }
  return '{"files":[' + parts.join(',') + ']}';
}

// Tag-file paths whose current bytes must be kept as `.pixlore.bak` before they are first replaced.
const backupsDue = new Set<string>();

/** Records, for the folder just loaded, whether its tag file must be kept before it is replaced. */
export function setTagFileBackupDue(folder: string, due: boolean): void {
  if (due) backupsDue.add(tagFilePath(folder));
  else backupsDue.delete(tagFilePath(folder));
}

async function keepBackupIfDue(folder: string): Promise<void> {
  const path = tagFilePath(folder);
  if (!backupsDue.has(path)) return;
  await copyFileTo(path, joinPath(folder, TAG_FILE_BACKUP_NAME));
  backupsDue.delete(path);
}

/**
 * Writes the folder's tag file from the photos as they are now (the text is made before this
 * returns). Joins the file's write queue; a failure passes to the caller.
 */
export async function writeTagFile(folder: string, photos: readonly Photo[]): Promise<void> {
  const path = tagFilePath(folder);
  const text = serializeTagFile(photos);
  await writeText(path, text, () => keepBackupIfDue(folder));
}
