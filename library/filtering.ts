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
  if (isFilterEmpty(filter)) return true;
  if (isLabelSet(photo.color) ? filter.colors.includes(photo.color as string) : filter.nocolor) return true;
  if (isLabelSet(photo.emoji) ? filter.emojis.includes(photo.emoji as number) : filter.noemoji) return true;
  const tags = photo.tags;
  if (tags.length > 0 ? tags.some((tag) => filter.tags.includes(tag)) : filter.untagged) return true;
  return false;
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
