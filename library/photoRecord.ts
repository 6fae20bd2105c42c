// A photo's fields, and how their changes are told. A photo's fields are accessors over one hidden
// record (see `definePhotoFields`); every assignment that changes a value calls the one listener
// the record holds. Photos are never wrapped in reactive proxies (a folder of 100,000 would make
// as many, and a dependency for every field read by a derived list): the accessors tell Vue
// themselves what an effect read and what changed, field by field, so a tile follows its own
// photo and nothing else.
//
// What 'vue' does not offer: telling Vue of a read and of a change by hand, and reading untracked.
import { pauseTracking, resetTracking, track, trigger } from '@vue/reactivity';
import { shallowRef, toRaw, TrackOpTypes, TriggerOpTypes } from 'vue';
import type { Photo } from './types';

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

/** Told after a field of a photo changed: the photo (its plain record), the field and its value before. */
export type PhotoChangeListener = (photo: Photo, field: keyof PhotoFields, previous: unknown) => void;

interface PhotoInternals {
  [FIELDS]: PhotoFields & { [ON_CHANGE]?: PhotoChangeListener };
}

function fieldsOf(photo: Photo): PhotoInternals[typeof FIELDS] {
  return (photo as unknown as PhotoInternals)[FIELDS];
}

// An effect (a tile's render, a derived list) that reads a field depends on that field of that
// photo; a change of it reruns just those effects. (Held in constants: the accessors run for
// every photo of every walk, and a module's live binding costs a lookup under some loaders.)
const trackRead = track;
const triggerChange = trigger;
const READ = TrackOpTypes.GET;
const CHANGE = TriggerOpTypes.SET;

function fieldAccessor<K extends keyof PhotoFields>(key: K): PropertyDescriptor {
  return {
    enumerable: true,
    get(this: Photo) {
      const fields = fieldsOf(this);
      trackRead(fields, READ, key);
      return fields[key];
    },
    set(this: Photo, value: PhotoFields[K]) {
      const fields = fieldsOf(this);
      const previous = fields[key];
      // Only a list can come wrapped in a proxy; a flag, colour or emoji is stored as it is.
      const next = typeof value === 'object' && value !== null ? toRaw(value) : value;
      if (Object.is(previous, next)) return;
      fields[key] = next;
      fields[ON_CHANGE]?.(this, key, previous);
      triggerChange(fields, CHANGE, key, next, previous);
    },
  };
}

/**
 * Runs `read` without making the running effect depend on what it reads: a derived list that
 * walks every photo depends on a change signal instead of 100,000 fields.
 */
export function untracked<T>(read: () => T): T {
  pauseTracking();
  try {
    return read();
  } finally {
    resetTracking();
  }
}

/**
 * A counter that effects read to depend on a kind of change. Bumped on every change, it is
 * written only when it was read since its last bump: 5,000 changes in one batch make one write.
 */
export function changeSignal() {
  const version = shallowRef(0);
  let seen = true;
  return {
    read(): number {
      seen = true;
      return version.value;
    },
    bump(): void {
      if (!seen) return;
      seen = false;
      version.value++;
    },
  };
}

const FIELD_ACCESSORS: PropertyDescriptorMap = Object.fromEntries(
  (['path', 'name', 'selected', 'tags', 'emoji', 'color'] as const).map((key) => [key, fieldAccessor(key)]),
);

/** Puts the field accessors on the photos' prototype: once for every photo, not once a photo. */
export function definePhotoAccessors(prototype: object): void {
  Object.defineProperties(prototype, FIELD_ACCESSORS);
}

/**
 * Gives a new photo its hidden record; no listener yet. Assigned rather than defined: a folder of
 * 100,000 photos opens faster, and a symbol key stays out of JSON, keys and loops all the same.
 */
export function definePhotoFields(photo: Photo, path: string, name: string): void {
  (photo as unknown as PhotoInternals)[FIELDS] = {
    path,
    name,
    selected: false,
    tags: [],
    emoji: undefined,
    color: undefined,
    [ON_CHANGE]: undefined,
  };
}

/**
 * Marks photos in rounds, for bookkeeping that must take each photo once a round (the first
 * change of a batch): the mark is a field of the photo's hidden record, where a Set would cost
 * more than the 100,000 changes of a label given to a whole folder. Each instance marks apart.
 */
export class PhotoMarks {
  private readonly key = Symbol('photo mark');
  private round = 0;

  /** Starts a round in which no photo is marked yet. */
  newRound(): void {
    this.round++;
  }

  /** Marks the photo in this round; false when it already was. */
  mark(photo: Photo): boolean {
    const fields = fieldsOf(photo) as unknown as Record<symbol, number>;
    if (fields[this.key] === this.round) return false;
    fields[this.key] = this.round;
    return true;
  }

  /** Whether the photo is marked in this round. */
  has(photo: Photo): boolean {
    return (fieldsOf(photo) as unknown as Record<symbol, number>)[this.key] === this.round;
  }
}

/** Makes `listener` the one called after every change of a field of these photos (undefined: none). */
export function onPhotoChange(photos: readonly Photo[], listener: PhotoChangeListener | undefined): void {
  for (const photo of toRaw(photos)) fieldsOf(photo)[ON_CHANGE] = listener;
}

/** One listener that tells a fixed first listener, then every one added later (until removed). */
export function photoChangeFanOut(first?: PhotoChangeListener) {
  // A new array on each addition or removal: telling runs for every photo of a batch.
  let more: readonly PhotoChangeListener[] = [];
  const tell: PhotoChangeListener = (photo, field, previous) => {
    first?.(photo, field, previous);
    const listeners = more;
    for (let i = 0; i < listeners.length; i++) listeners[i](photo, field, previous);
  };
  const add = (listener: PhotoChangeListener): (() => void) => {
    if (!more.includes(listener)) more = [...more, listener];
    return () => void (more = more.filter((other) => other !== listener));
  };
  return { tell, add };
}
