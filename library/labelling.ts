import { isLabelSet, type Photo } from './types';
import { compareDefault, sortedDefault } from './order';

/** The distinct tags the photos carry, in the default order. */
export function tagsInUse(photos: readonly Photo[]): string[] {
  const tags = new Set<string>();
  for (const photo of photos) for (const tag of photo.tags) tags.add(tag);
  return sortedDefault(tags);
}

/** The distinct colours set on the photos, in the default order. */
export function colorsInUse(photos: readonly Photo[]): string[] {
  const colors = new Set<string>();
  for (const photo of photos) if (isLabelSet(photo.color)) colors.add(photo.color as string);
  return sortedDefault(colors);
}

/** The distinct emojis set on the photos, in the default order. */
export function emojisInUse(photos: readonly Photo[]): number[] {
  const emojis = new Set<number>();
  for (const photo of photos) if (isLabelSet(photo.emoji)) emojis.add(photo.emoji as number);
  return sortedDefault(emojis);
}

// Labels go to every selected photo, the ones the filter hides included.
function selectedPhotos(photos: readonly Photo[]): Photo[] {
  return photos.filter((photo) => photo.selected);
}

/** Gives `tag` to the selected photos that lack it, or takes it from all of them when none lacks it. */
export function toggleTagPhotos(photos: readonly Photo[], tag: string): void {
  const selected = selectedPhotos(photos);
  if (selected.length === 0) return;
  const lacking = selected.filter((photo) => !photo.tags.includes(tag));
  if (lacking.length > 0) {
    for (const photo of lacking) photo.tags = [tag, ...photo.tags].sort(compareDefault);
  } else {
    for (const photo of selected) photo.tags = photo.tags.filter((t) => t !== tag);
  }
}

type SingleLabel = 'emoji' | 'color';

// Gives the value to every selected photo unless all of them already hold it exactly;
// then the photos are left with no value at all, so the tag file leaves the member out.
function toggleSingleLabel<K extends SingleLabel>(photos: readonly Photo[], label: K, value: NonNullable<Photo[K]>): void {
  // Two walks and no list of the selected: labelling a folder of 100,000 makes no garbage.
  let any = false;
  let clear = true;
  for (const photo of photos) {
    if (!photo.selected) continue;
    any = true;
    if (photo[label] !== value) {
      clear = false;
      break;
    }
  }
  if (!any) return;
  const given = clear ? undefined : value;
  for (const photo of photos) if (photo.selected) photo[label] = given;
}

export function toggleEmojiPhotos(photos: readonly Photo[], code: number): void {
  toggleSingleLabel(photos, 'emoji', code);
}

export function toggleColorPhotos(photos: readonly Photo[], color: string): void {
  toggleSingleLabel(photos, 'color', color);
}

/** Takes `tag` from the first photo named `name`; the new list is put in place even when the tag was absent. */
export function removeTagFromPhoto(photos: readonly Photo[], name: string, tag: string): void {
  const photo = photos.find((p) => p.name === name);
  if (photo) photo.tags = photo.tags.filter((t) => t !== tag);
}

/** The known-tags list without the entries exactly equal to `tag`. */
export function withoutTag(tags: readonly string[], tag: string): string[] {
  return tags.filter((t) => t !== tag);
}
