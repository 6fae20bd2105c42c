import { getOsType, readBytes } from './host';
import { photoFileUrl } from './paths';

/**
 * The whole content of a photo file. On Windows the web view fetches its local-file URL
 * (the status is not examined); elsewhere the host reads the file. The OS is asked anew each call.
 */
export async function readPhotoBytes(path: string): Promise<ArrayBuffer> {
  if ((await getOsType()) === 'Windows_NT') return (await fetch(photoFileUrl(path))).arrayBuffer();
  const bytes = await readBytes(path);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}
