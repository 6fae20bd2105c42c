// The folder's tag file `.pixlore` on disk: reading it, and writing it with the backup of a file
// that could not be read. Its text is tagFileText.ts's.
import { inWriteQueue, readText } from './host';
import { emitNotice } from './notices';
import { joinPath } from './paths';
import { keepTagFileBackup } from './tagFileBackup';
import { parseTagFile, serializeTagFile, type TagFileRead } from './tagFileText';
import type { Photo } from './types';

export const TAG_FILE_NAME = '.pixlore';

export function tagFilePath(folder: string): string {
  return joinPath(folder, TAG_FILE_NAME);
}

/**
 * Reads the tag file. `exists` tells, from the folder's listing, whether the file is there: a read
 * that fails then means an unreadable file rather than a missing one. Never fails.
 */
export async function readTagFileChecked(folder: string, exists: boolean): Promise<TagFileRead> {
  let text: string;
  try {
    text = await readText(tagFilePath(folder));
  } catch {
    return exists ? { state: 'unreadable', document: null } : { state: 'missing', document: null };
  }
  return parseTagFile(text);
}

/** The tag file's document as read (its members unchecked, the older list form wrapped), or null. */
export async function readTagFile(folder: string): Promise<unknown> {
  return (await readTagFileChecked(folder, false)).document;
}

// Tag-file paths whose current bytes must be kept in a backup (tagFileBackup.ts) before they are
// first replaced.
const backupsDue = new Set<string>();

/** Records, for the folder just loaded, whether its tag file must be kept before it is replaced. */
export function setTagFileBackupDue(folder: string, due: boolean): void {
  if (due) backupsDue.add(tagFilePath(folder));
  else backupsDue.delete(tagFilePath(folder));
}

async function keepBackupIfDue(folder: string): Promise<void> {
  const path = tagFilePath(folder);
  if (!backupsDue.has(path)) return;
  const kept = await keepTagFileBackup(folder, TAG_FILE_NAME);
  backupsDue.delete(path);
  if (kept !== null) emitNotice({ kind: 'tagFileKept', dir: folder, name: kept });
}

/**
 * Writes the folder's tag file from the photos as they are now (the text is made before this
 * returns). The backup, when due, and the write are one task in the file's write queue: a failed
 * backup leaves the file alone. A failure passes to the caller.
 */
export async function writeTagFile(folder: string, photos: readonly Photo[]): Promise<void> {
  const text = serializeTagFile(photos);
  await writeTagFileText(folder, async () => text);
}

/**
 * The same with the text made only when the write's turn in the queue has come: `makeText`
 * resolves to it (it may wait, for a frame to be painted, while the write keeps its place).
 */
export async function writeTagFileText(folder: string, makeText: () => Promise<string>): Promise<void> {
  const path = tagFilePath(folder);
  await inWriteQueue(path, async (host) => {
    const text = await makeText();
    await keepBackupIfDue(folder);
    await host.writeText(path, text);
  });
}
