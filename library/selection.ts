import { markRaw } from 'vue';
import type { Photo } from './types';

/** What navigation changes besides the photos' flags. */
export interface PreviewHolder {
  preview: Photo | null;
}

export function toggleSelect(photos: readonly Photo[], name: string): void {
  const photo = photos.find((p) => p.name === name);
  if (photo) photo.selected = !photo.selected;
}

/**
 * A new list of the same records: the named photo's flag inverted, every other photo
 * (hidden ones included) unselected.
 */
export function toggleSelectOne(photos: readonly Photo[], name: string): Photo[] {
  return markRaw(
    photos.map((photo) => {
      photo.selected = photo.name === name ? !photo.selected : false;
      return photo;
    }),
  );
}

/** Selects the shown photo at `position` (alone among the shown ones when exclusive) and previews it. */
export function photoSelect(holder: PreviewHolder, shown: readonly Photo[], position: number, exclusive = false): void {
  if (!Number.isInteger(position) || position < 0 || position >= shown.length) return;
  if (exclusive) {
    for (let i = 0; i < shown.length; i++) shown[i].selected = i === position;
  } else {
    shown[position].selected = true;
  }
  holder.preview = shown[position];
}

function firstSelected(shown: readonly Photo[]): number {
  for (let i = 0; i < shown.length; i++) if (shown[i].selected) return i;
  return -1;
}

function lastSelected(shown: readonly Photo[]): number {
  for (let i = shown.length - 1; i >= 0; i--) if (shown[i].selected) return i;
  return -1;
}

export function nextSelect(holder: PreviewHolder, shown: readonly Photo[]): void {
  const p = lastSelected(shown);
  if (p >= 0 && p < shown.length - 1) photoSelect(holder, shown, p + 1, true);
}

export function prevSelect(holder: PreviewHolder, shown: readonly Photo[]): void {
  const p = firstSelected(shown);
  if (p > 0) photoSelect(holder, shown, p - 1, true);
}

// The column count is a setting taken without a type test: read it as a number so that
// a text such as "6" still steps by six rather than joining digits.
export function upSelect(holder: PreviewHolder, shown: readonly Photo[], columns: unknown): void {
  const p = firstSelected(shown);
  if (p > 0) photoSelect(holder, shown, Math.max(0, p - Number(columns)), true);
}

export function downSelect(holder: PreviewHolder, shown: readonly Photo[], columns: unknown): void {
  const p = lastSelected(shown);
  if (p >= 0) photoSelect(holder, shown, Math.min(shown.length - 1, p + Number(columns)), true);
}

export function selectAll(shown: readonly Photo[]): void {
  for (const photo of shown) photo.selected = true;
}
