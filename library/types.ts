// The records of the "photos" store.
import { markRaw } from 'vue';
import { extensionOf } from './paths';
import { definePhotoAccessors, definePhotoFields } from './photoRecord';

/** One image file of the open folder. `emoji` and `color` hold `undefined` when the photo has no value at all. */
export class Photo {
  declare path: string;
  declare name: string;
  declare selected: boolean;
  declare tags: string[];
  declare emoji: number | null | undefined;
  declare color: string | null | undefined;

  // The fields are accessors over a hidden record, which reports every change (see photoRecord.ts).
  // They sit on the prototype: a folder of 100,000 photos does not define 600,000 properties.
  // Vue never wraps a photo in a proxy (the mark is inherited): the accessors track and trigger
  // each field themselves.
  static {
    definePhotoAccessors(Photo.prototype);
    markRaw(Photo.prototype);
  }

  constructor(path: string, name: string) {
    definePhotoFields(this, path, name);
  }

  /** The part of the name after its last full stop, case kept; empty without one. Never stored. */
  get ext(): string {
    return extensionOf(this.name);
  }
}

export interface PhotoFilter {
  tags: string[];
  colors: string[];
  emojis: number[];
  untagged: boolean;
  nocolor: boolean;
  noemoji: boolean;
}

export interface Settings {
  photosGridColNum: number;
}

/** One entry of the tag file, members in the order they are written. */
export interface TagFileEntry {
  name: string;
  tags: string[];
  emoji?: number | null;
  color?: string | null;
}

export interface TagFile {
  files: TagFileEntry[];
}

export interface LibraryState {
  photos: Photo[];
  dir: string | null;
  tags: string[];
  filter: PhotoFilter;
  preview: Photo | null;
  settings: Settings;
}

export interface EmojiLabel {
  readonly text: string;
  readonly code: number;
}

export function emptyFilter(): PhotoFilter {
  return { tags: [], colors: [], emojis: [], untagged: false, nocolor: false, noemoji: false };
}

export function defaultSettings(): Settings {
  return { photosGridColNum: 4 };
}

/** An emoji or colour counts as set unless absent, null, zero, false or the empty text. */
export function isLabelSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== 0 && value !== false && value !== '';
}
