/** One tag as the metadata reader delivers it: its raw value and readable form. */
export interface ExifTag {
  value: unknown;
  description?: string | number | null;
}

/** A repeating IPTC tag that occurs more than once arrives as a list of entries. */
export type ExifEntry = ExifTag | ExifTag[];

/** Tag name → entry, in the reader's order (tag names are never integer-like, so insertion order holds). */
export type ExifTags = Record<string, ExifEntry>;

export class MetadataError extends Error {
  override name = 'MetadataError';
}
