// Copies of a tag file that the library could not take as it was, kept before it is replaced.
// A copy never replaces another one whose bytes differ: each new one takes the first free name of
// `.pixlore.bak`, `.pixlore.bak.1`, `.pixlore.bak.2`, ..., and bytes already kept are not kept twice.
import { copyFileTo, listFolder, readBytes } from './host';
import { joinPath } from './paths';

export const TAG_FILE_BACKUP_NAME = '.pixlore.bak';

const NUMBERED_BACKUP = /^\.pixlore\.bak\.([1-9][0-9]*)$/;

/** The backup names among a folder's entry names: `.pixlore.bak` first, then the numbered ones by number. */
export function backupNames(names: Iterable<string>): string[] {
  let plain = false;
  const numbered: [number, string][] = [];
  for (const name of names) {
    if (name === TAG_FILE_BACKUP_NAME) plain = true;
    const match = NUMBERED_BACKUP.exec(name);
    if (match) numbered.push([Number(match[1]), name]);
  }
  numbered.sort((a, b) => a[0] - b[0]);
  return [...(plain ? [TAG_FILE_BACKUP_NAME] : []), ...numbered.map(([, name]) => name)];
}

/** The first of `.pixlore.bak`, `.pixlore.bak.1`, `.pixlore.bak.2`, ... that no entry of the folder has. */
export function freeBackupName(names: Iterable<string>): string {
  const taken = new Set(names);
  if (!taken.has(TAG_FILE_BACKUP_NAME)) return TAG_FILE_BACKUP_NAME;
  // At most taken.size names can be in the way, so this ends.
  for (let n = 1; ; n++) {
    const name = `${TAG_FILE_BACKUP_NAME}.${n}`;
    if (!taken.has(name)) return name;
  }
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

async function readOrNull(path: string): Promise<Uint8Array | null> {
  try {
    return await readBytes(path);
  } catch {
    // A backup name that is a folder or cannot be read holds nothing we kept.
    return null;
  }
}

/**
 * Keeps the bytes of the folder's tag file `fileName` beside it. Returns the name of the backup
 * that holds them (written now, or an earlier one with the same bytes), or null when the folder has
 * no such file any more. Fails, writing nothing, when the file cannot be read or copied.
 */
export async function keepTagFileBackup(folder: string, fileName: string): Promise<string | null> {
  const names = (await listFolder(folder)).map((entry) => entry.name);
  if (!names.includes(fileName)) return null;
  const path = joinPath(folder, fileName);
  const current = await readBytes(path);
  for (const name of backupNames(names)) {
    const kept = await readOrNull(joinPath(folder, name));
    if (kept !== null && sameBytes(kept, current)) return name;
  }
  const name = freeBackupName(names);
  await copyFileTo(path, joinPath(folder, name));
  return name;
}
