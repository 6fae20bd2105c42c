// Filtering. Placeholder: until filtering is built, every photo passes.
import type { Photo, PhotoFilter } from './types';

export function photoMatchesFilter(_photo: Photo, _filter: PhotoFilter): boolean {
  return true;
}
