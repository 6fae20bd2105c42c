// The records of the "photos" store.
import { toRaw } from 'vue';

type PhotoFields = {
  path: string;
  name: string;
  selected: boolean;
  tags: string[];
  emoji: number | null | undefined;
  color: string | null | undefined;
};

const FIELDS = Symbol('photo fields');
const ON_CHANGE = Symbol('photo change listener');

interface PhotoInternals {
  [FIELDS]: PhotoFields & { [ON_CHANGE]?: () => void };
}

// The fields are accessors over one hidden record, so that whoever holds the photos learns of every
// change without walking them all: a folder of 10,000 photos then costs nothing per batch to watch.
// They read and write the plain record (`toRaw`), so a view tracks the field itself and nothing else.
function fieldAccessor<K extends keyof PhotoFields>(key: K): PropertyDescriptor {
  return {
    enumerable: true,
    get(this: Photo) {
      return (toRaw(this) as unknown as PhotoInternals)[FIELDS][key];
    },
    set(this: Photo, value: PhotoFields[K]) {
      const raw = toRaw(this) as unknown as PhotoInternals;
      const next = toRaw(value);
      if (Object.is(raw[FIELDS][key], next)) return;
      raw[FIELDS][key] = next;
      raw[FIELDS][ON_CHANGE]?.();
    },
  };
}

const FIELD_ACCESSORS: PropertyDescriptorMap = Object.fromEntries(
  (['path', 'name', 'selected', 'tags', 'emoji', 'color'] as const).map((key) => [key, fieldAccessor(key)]),
);

/** One image file of the open folder. `emoji` and `color` hold `undefined` when the photo has no value at all. */
export class Photo {
  declare path: string;
  declare name: string;
  declare selected: boolean;
  declare tags: string[];
  declare emoji: number | null | undefined;
  declare color: string | null | undefined;

  constructor(path: string, name: string) {
    Object.defineProperty(this, FIELDS, {
      value: { path, name, selected: false, tags: [], emoji: undefined, color: undefined, [ON_CHANGE]: undefined },
    });
    Object.defineProperties(this, FIELD_ACCESSORS);
  }

  /** The part of the name after its last full stop, case kept; empty without one. Never stored. */
  get ext(): string {
    const dot = this.name.lastIndexOf('.');
    return dot < 0 ? '' : this.name.slice(dot + 1);
  }
}

/** Makes `listener` the one called after every change of a field of these photos (undefined: none). */
export function onPhotoChange(photos: readonly Photo[], listener: (() => void) | undefined): void {
  for (const photo of toRaw(photos)) {
    (toRaw(photo) as unknown as PhotoInternals)[FIELDS][ON_CHANGE] = listener;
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
