import { copyFileTo } from './host';
import { joinPath } from './paths';
import { writeTagFile } from './tagFile';
import type { Photo } from './types';

/**
 * Copies the photos into `targetDir`, from the last to the first, one after the other, then writes
 * the target's tag file from the same photos with their labels as they are by then. The first
 * failure ends it and passes to the caller; nothing in the library changes.
 */
export async function savePhotosTo(targetDir: string, photos: readonly Photo[]): Promise<void> {
  const saved = [...photos];
  for (let i = saved.length - 1; i >= 0; i--) {
    await copyFileTo(saved[i].path, joinPath(targetDir, saved[i].name));
  }
  await writeTagFile(targetDir, saved);
}
