import { compareDefault } from './order';
import { isLabelSet, type Photo, type PhotoFilter } from './types';

export function isFilterEmpty(filter: PhotoFilter): boolean {
  return (
    filter.tags.length === 0 &&
    filter.colors.length === 0 &&
    filter.emojis.length === 0 &&
    !filter.untagged &&
    !filter.nocolor &&
    !filter.noemoji
  );
}

/**
 * Whether the photo is shown under the filter: a union of criteria, so a photo
 * meeting any one of them is shown, and an empty filter shows every photo.
 */
export function photoMatchesFilter(photo: Photo, filter: PhotoFilter): boolean {
  return filterMatcher(filter)(photo);
}

/**
 * `photoMatchesFilter` with the filter read once: the grid tests every photo against the
 * same filter, and each read of the store's filter is tracked.
 */
export function filterMatcher(filter: PhotoFilter): (photo: Photo) => boolean {
  if (isFilterEmpty(filter)) return () => true;
  const tags = new Set(filter.tags);
  const colors = new Set(filter.colors);
  const emojis = new Set(filter.emojis);
  const { untagged, nocolor, noemoji } = filter;
  return (photo) => {
    const color = photo.color;
    if (isLabelSet(color) ? colors.has(color as string) : nocolor) return true;
    const emoji = photo.emoji;
    if (isLabelSet(emoji) ? emojis.has(emoji as number) : noemoji) return true;
    const own = photo.tags;
    if (own.length > 0 ? own.some((tag) => tags.has(tag)) : untagged) return true;
    return false;
  };
}

/** The filter's three switches, each showing the photos without one kind of label. */
export type FilterSwitch = 'untagged' | 'nocolor' | 'noemoji';

/** Turns one of the filter's switches on or off. */
export function setFilterSwitch(filter: PhotoFilter, name: FilterSwitch, on: boolean): void {
  filter[name] = on;
}

type FilterList = 'tags' | 'colors' | 'emojis';
type FilterValue<K extends FilterList> = PhotoFilter[K][number];

/** Puts a new sorted list holding `value` in place, unless the list already holds it. */
export function addFilterValue<K extends FilterList>(filter: PhotoFilter, list: K, value: FilterValue<K>): void {
  const old: readonly FilterValue<K>[] = filter[list];
  if (old.includes(value)) return;
  filter[list] = [value, ...old].sort(compareDefault) as PhotoFilter[K];
}

/** Puts a new list without the entries equal to `value` in place. */
export function removeFilterValue<K extends FilterList>(filter: PhotoFilter, list: K, value: FilterValue<K>): void {
  const old: readonly FilterValue<K>[] = filter[list];
  filter[list] = old.filter((entry) => entry !== value) as PhotoFilter[K];
}
