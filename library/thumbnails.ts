// Grid pictures made by the host: reduced copies of the photos, asked for one by one or, for the
// first pictures of a screen, in one batch.
import { encodePathSegment, extensionOf, photoFileUrl } from 'library/paths';
import { PHOTO_EXTENSIONS } from 'library/photoFolder';

/** The largest picture a tile asks for, in device pixels (the host's limit too). */
export const MAX_THUMBNAIL_SIZE = 4096;

/** The header holding the photo's size once upright, "<width>x<height>". */
export const PHOTO_SIZE_HEADER = 'X-Photo-Size';

/** 1: the picture the camera embedded, at once; 2: decoded from the photo. */
export type ThumbnailStage = 1 | 2;

/** How a tile gets its picture: JPEGs in two stages, PNGs reduced once, others as the file. */
export type PictureKind = 'jpeg' | 'png' | 'file';

export interface PhotoSize {
  width: number;
  height: number;
}

/** The size a tile `cssWidth` wide shows its picture at, in device pixels: what it asks the host for. */
export function thumbnailSize(cssWidth: number, pixelRatio: number): number {
  const needed = Math.ceil(cssWidth * (pixelRatio > 0 ? pixelRatio : 1));
  return Math.min(Math.max(needed, 1), MAX_THUMBNAIL_SIZE);
}

export function pictureKind(path: string): PictureKind {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return PHOTO_EXTENSIONS.get(extensionOf(name).toLowerCase()) ?? 'file';
}

/** The thumbnail URL of a path: the local-file URL's encoded path on the "thumb" scheme. */
export function thumbnailUrl(path: string, size: number, stage: ThumbnailStage): string {
  return `thumb://localhost/${encodePathSegment(path)}?size=${size}&stage=${stage}`;
}

export function parsePhotoSize(header: string | null): PhotoSize | null {
  const match = /^(\d+)x(\d+)$/.exec(header ?? '');
  if (!match) return null;
  const width = Number(match[1]);
  const height = Number(match[2]);
  return width > 0 && height > 0 ? { width, height } : null;
}

/**
 * The box the photo itself takes in a tile's square (fitted, never enlarged), so a first,
 * smaller picture already takes the place of the final one.
 */
export function pictureBox(size: PhotoSize): Record<string, string> {
  return {
    width: `min(100cqw, calc(100cqh * ${size.width / size.height}), ${size.width}px)`,
    aspectRatio: `${size.width} / ${size.height}`,
  };
}

export interface LoadedPicture {
  url: string;
  /** True for a reduced copy the host made, false for the photo's file itself. */
  thumbnail: boolean;
  photoSize: PhotoSize | null;
}

/** Fetches one stage as a data URL; rejects on abort or when the host can't answer. */
export async function loadThumbnail(
  path: string,
  size: number,
  stage: ThumbnailStage,
  signal: AbortSignal,
): Promise<LoadedPicture> {
  const response = await fetch(thumbnailUrl(path, size, stage), { signal });
  if (!response.ok) throw new Error(`thumbnail of ${path}: status ${response.status}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  return {
    url: dataUrl(response.headers.get('Content-Type') ?? 'image/jpeg', bytes),
    thumbnail: true,
    photoSize: parsePhotoSize(response.headers.get(PHOTO_SIZE_HEADER)),
  };
}

/** The file itself: what a tile shows when no thumbnail can be had. */
export function filePicture(path: string): LoadedPicture {
  return { url: photoFileUrl(path), thumbnail: false, photoSize: null };
}

// ---- the batch of a screen's first pictures ----

/** What the batch says of one photo: a picture at hand (either stage), refused, or ask for it alone. */
export type QuickPicture =
  | { kind: 'picture'; picture: LoadedPicture; stage: ThumbnailStage }
  | { kind: 'refused' }
  | { kind: 'alone' };

export interface BatchEntry {
  status: number;
  stage: ThumbnailStage;
  photoSize: PhotoSize | null;
  type: string;
  bytes: Uint8Array;
}

/** The URL a batch is posted to, with the size as in a thumbnail URL. */
export function batchUrl(size: number): string {
  return `thumb://localhost/?size=${size}`;
}

/** The batch's body: each photo's URL path, one a line. */
export function batchBody(paths: readonly string[]): string {
  return paths.map((path) => `/${encodePathSegment(path)}`).join('\n');
}

/**
 * Reads the host's answer to a batch of `count` photos: a line each,
 * "<status> <stage> <width>x<height> <type> <bytes>", an empty line, then the pictures' bytes.
 * Throws when it doesn't hold what it says.
 */
export function parseBatchAnswer(answer: ArrayBuffer, count: number): BatchEntry[] {
  const all = new Uint8Array(answer);
  let end = -1;
  for (let i = 0; i + 1 < all.length; i++) {
    if (all[i] === 10 && all[i + 1] === 10) {
      end = i;
      break;
    }
  }
  if (end < 0) throw new Error('thumbnail batch: no end of head');
  const lines = new TextDecoder().decode(all.subarray(0, end)).split('\n');
  if (lines.length !== count) throw new Error(`thumbnail batch: ${lines.length} answers for ${count} photos`);
  let offset = end + 2;
  return lines.map((line) => {
    const fields = line.split(' ');
    const length = Number(fields[4]);
    if (fields.length !== 5 || !Number.isSafeInteger(length) || length < 0 || offset + length > all.length) {
      throw new Error(`thumbnail batch: bad line "${line}"`);
    }
    const bytes = all.subarray(offset, offset + length);
    offset += length;
    return {
      status: Number(fields[0]),
      stage: fields[1] === '2' ? 2 : 1,
      photoSize: parsePhotoSize(fields[2]),
      type: fields[3],
      bytes,
    };
  });
}

/** What a tile takes from its entry of the batch. */
export function quickPictureOf(entry: BatchEntry): QuickPicture {
  if (entry.status === 422) return { kind: 'refused' };
  if (entry.status !== 200 || entry.bytes.length === 0) return { kind: 'alone' };
  return {
    kind: 'picture',
    picture: { url: dataUrl(entry.type, entry.bytes), thumbnail: true, photoSize: entry.photoSize },
    stage: entry.stage,
  };
}

/**
 * A tile's picture as a data URL: the web process decodes it at once, where an object URL's bytes
 * would first make a trip through the network process and stay registered there until revoked.
 */
export function dataUrl(type: string, bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

interface Waiter {
  path: string;
  signal: AbortSignal;
  resolve(picture: QuickPicture): void;
  reject(reason: unknown): void;
}

// The most photos one batch names (the host's limit).
const MAX_BATCH = 512;
const waiting = new Map<number, Waiter[]>();
let flushing: ReturnType<typeof setTimeout> | null = null;

function abortError(): DOMException {
  return new DOMException('The tile no longer waits for its picture', 'AbortError');
}

async function sendBatch(size: number, waiters: Waiter[]): Promise<void> {
  const live = waiters.filter((w) => !w.signal.aborted);
  if (live.length === 0) return;
  // Dropped once no tile waits any more: the host then skips it.
  const controller = new AbortController();
  let left = live.length;
  for (const waiter of live) {
    waiter.signal.addEventListener('abort', () => void (--left === 0 && controller.abort()), { once: true });
  }
  let entries: BatchEntry[] | null = null;
  try {
    const response = await fetch(batchUrl(size), {
      method: 'POST',
      body: batchBody(live.map((w) => w.path)),
      signal: controller.signal,
    });
    if (response.ok) entries = parseBatchAnswer(await response.arrayBuffer(), live.length);
  } catch (error) {
    if (!controller.signal.aborted) console.warn(error);
  }
  live.forEach((waiter, i) => {
    if (waiter.signal.aborted) return;
    // No answer: each tile asks for its photo alone.
    waiter.resolve(entries ? quickPictureOf(entries[i]) : { kind: 'alone' });
  });
}

function flush() {
  flushing = null;
  const batches = [...waiting];
  waiting.clear();
  for (const [size, waiters] of batches) {
    for (let i = 0; i < waiters.length; i += MAX_BATCH) void sendBatch(size, waiters.slice(i, i + MAX_BATCH));
  }
}

function whileWanted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(abortError());
    signal.addEventListener('abort', () => reject(abortError()), { once: true });
    promise.then(resolve, reject);
  });
}

// Asked for before the tiles exist, by size and path; each is taken once.
const early = new Map<string, Promise<QuickPicture>>();
let forgetEarly: ReturnType<typeof setTimeout> | null = null;
// Time enough for the tiles of a folder to come; what they didn't take goes then.
const EARLY_KEPT_MS = 10000;
const earlyKey = (path: string, size: number) => `${size}\n${path}`;

/**
 * Asks at once for the first pictures of the photos the first screen will show at `size`, before
 * their tiles exist: the host answers while the page lays them out, and each tile takes its own.
 * Replaces what an earlier call asked for.
 */
export function prefetchQuickPictures(paths: readonly string[], size: number): void {
  early.clear();
  const signal = new AbortController().signal;
  const waiters: Waiter[] = [];
  for (const path of paths.slice(0, MAX_BATCH)) {
    early.set(
      earlyKey(path, size),
      new Promise((resolve, reject) => void waiters.push({ path, signal, resolve, reject })),
    );
  }
  if (waiters.length > 0) void sendBatch(size, waiters);
  if (forgetEarly) clearTimeout(forgetEarly);
  forgetEarly = setTimeout(() => early.clear(), EARLY_KEPT_MS);
}

/**
 * The first picture of a photo: the one asked for early, or asked for together with every other
 * tile that asks in the same turn (a screen's tiles come into view together): one request and one
 * answer for all of them. Rejects when `signal` aborts.
 */
export function loadQuickPicture(path: string, size: number, signal: AbortSignal): Promise<QuickPicture> {
  const key = earlyKey(path, size);
  const asked = early.get(key);
  if (asked) {
    early.delete(key);
    return whileWanted(asked, signal);
  }
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(abortError());
    signal.addEventListener('abort', () => reject(abortError()), { once: true });
    const list = waiting.get(size) ?? [];
    list.push({ path, signal, resolve, reject });
    waiting.set(size, list);
    flushing ??= setTimeout(flush);
  });
}
