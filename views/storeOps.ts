// The store operations the views call beyond the library core, typed here so that the views run
// (doing nothing for a missing one) against a store that does not offer all of them yet.
import type { PhotosStore } from 'library/store';
import type { Photo } from 'library/types';

export interface ViewOps {
  initSettings(): Promise<void>;
  setSetting(name: string, value: unknown): void;
  toggleSelect(name: string): void;
  toggleSelectOne(name: string): void;
  setPreview(photo: Photo): void;
  nextSelect(): void;
  prevSelect(): void;
  upSelect(): void;
  downSelect(): void;
  selectAll(): void;
  toggleColorPhotos(color: string): void;
  removeTagFromPhoto(name: string, tag: string): void;
  addFilterTag(tag: string): void;
  removeFilterTag(tag: string): void;
  showUntagged(): void;
  hideUntagged(): void;
  addFilterColor(color: string): void;
  removeFilterColor(color: string): void;
  showNoColor(): void;
  hideNoColor(): void;
  addFilterEmoji(code: number): void;
  removeFilterEmoji(code: number): void;
  showNoEmoji(): void;
  hideNoEmoji(): void;
}

export function opsOf(store: PhotosStore): Partial<ViewOps> {
  return store as unknown as Partial<ViewOps>;
}
