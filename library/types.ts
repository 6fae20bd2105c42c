// The records of the "photos" store.

/** One image file of the open folder. `emoji` and `color` hold `undefined` when the photo has no value at all. */
export class Photo {
  path: string;
  name: string;
  selected: boolean;
  tags: string[];
  emoji: number | null | undefined;
  color: string | null | undefined;

  constructor(path: string, name: string) {
    this.path = path;
    this.name = name;
    this.selected = false;
    this.tags = [];
    this.emoji = undefined;
    this.color = undefined;
  }

  /** The part of the name after its last full stop, case kept; empty without one. Never stored. */
  get ext(): string {
    const dot = this.name.lastIndexOf('.');
    return dot < 0 ? '' : this.name.slice(dot + 1);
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
