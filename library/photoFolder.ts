// A folder's listing and which of its entries count as photos.
import { listFolder, type FolderEntry } from './host';
import type { PictureKind } from './thumbnails';

/** Every photo file extension (lower case), with how a tile gets its picture. */
export const PHOTO_EXTENSIONS: ReadonlyMap<string, PictureKind> = new Map([
  ['jpg', 'jpeg'],
  ['jpeg', 'jpeg'],
  ['png', 'png'],
  ['gif', 'file'],
  ['svg', 'file'],
]);

// A listing entry is judged by its name alone: a photo extension anywhere in it, ending the name
// or followed by "?" or "#", counts.
const PHOTO_NAME = new RegExp(`\\.(?:${[...PHOTO_EXTENSIONS.keys()].join('|')})(?:$|[?#])`, 'i');

/** Whether a listing entry counts as a photo: judged by its name alone, anywhere in it. */
export function isPhotoName(name: string): boolean {
  return PHOTO_NAME.test(name);
}

export async function readPhotoDir(folder: string): Promise<FolderEntry[]> {
  const entries = await listFolder(folder);
  return entries.map((entry) => ({ path: entry.path, name: entry.name ?? '' }));
}
