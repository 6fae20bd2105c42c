import { copyFileTo } from './host';
import { joinPath } from './paths';
import { writeTagFile } from './tagFile';
import type { Photo } from './types';

/** What went wrong in a save that still copied every photo it could. */
export class SavePhotosError extends Error {
  override name = 'SavePhotosError';

  constructor(
    readonly targetDir: string,
    /** The photos that were not copied, in the order they were tried, with the host's message. */
    readonly failedCopies: readonly { name: string; message: string }[],
    /** Why the target's tag file was not written, if it was not. */
    readonly tagFileFailure: string | null,
  ) {
    const parts = failedCopies.map(({ name, message }) => `${name}: ${message}`);
    if (tagFileFailure !== null) parts.push(`the tag file: ${tagFileFailure}`);
    super(`saving to ${targetDir} failed for ${parts.join('; ')}`);
  }
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Copies the photos into `targetDir`, from the last to the first, one after the other, then writes
 * the target's tag file from the photos copied, with their labels as they are by then. A photo that
 * cannot be copied does not stop the others: once all were tried, the failures reject the call
 * together. Nothing in the library changes.
 */
export async function savePhotosTo(targetDir: string, photos: readonly Photo[]): Promise<void> {
  const saved = [...photos];
  const copied = new Set<Photo>();
  const failedCopies: { name: string; message: string }[] = [];
  for (let i = saved.length - 1; i >= 0; i--) {
    try {
      await copyFileTo(saved[i].path, joinPath(targetDir, saved[i].name));
      copied.add(saved[i]);
    } catch (error) {
      failedCopies.push({ name: saved[i].name, message: messageOf(error) });
    }
  }
  let tagFileFailure: string | null = null;
  try {
    await writeTagFile(
      targetDir,
      saved.filter((photo) => copied.has(photo)),
    );
  } catch (error) {
    tagFileFailure = messageOf(error);
  }
  if (failedCopies.length > 0 || tagFileFailure !== null) {
    throw new SavePhotosError(targetDir, failedCopies, tagFileFailure);
  }
}
