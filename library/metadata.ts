import ExifReader from 'exifreader';
import { MetadataError, type ExifTag, type ExifTags } from './exifTags';

export type { ExifTag, ExifEntry, ExifTags } from './exifTags';
export { MetadataError };

// File types the reader recognises that a photo's metadata never comes from:
// a GIF only yields its header, and a bare XMP packet is not an image.
const REFUSED_TYPES = new Set(['gif', 'xml']);

function plainTag(tag: unknown): ExifTag {
  const { value, description } = (tag ?? {}) as ExifTag;
  return { value, description };
}

/** What the reader needs to read XMP where the environment has no DOMParser (a worker). */
export interface XmlParser {
  parseFromString(text: string, type: string): unknown;
}

/**
 * Parses the complete bytes of an image file into its metadata.
 * Throws a MetadataError for GIF files, unknown formats and files without metadata.
 */
export function readMetadata(bytes: ArrayBuffer, domParser?: XmlParser): ExifTags {
  let parsed: Record<string, unknown>;
  try {
    const options = domParser ? { domParser: domParser as DOMParser } : {};
    parsed = ExifReader.load(bytes, options) as unknown as Record<string, unknown>;
  } catch (error) {
    throw new MetadataError(`cannot read metadata: ${(error as Error).message}`);
  }
  const fileType = (parsed.FileType as ExifTag | undefined)?.value;
  if (typeof fileType === 'string' && REFUSED_TYPES.has(fileType)) {
    throw new MetadataError(`cannot read metadata: ${fileType} files carry none`);
  }
  const tags: ExifTags = {};
  for (const [name, entry] of Object.entries(parsed)) {
    if (name === 'FileType') continue;
    // Copies hold only value and description, so the result crosses a worker boundary.
    tags[name] = Array.isArray(entry) ? entry.map(plainTag) : plainTag(entry);
  }
  if (Object.keys(tags).length === 0) throw new MetadataError('cannot read metadata: the file has none');
  return tags;
}
