import type { ExifTags } from './exifTags';

/** One line of the metadata table: a tag's name and the text of its description. */
export interface ExifRow {
  name: string;
  text: string;
}

/** A number in its shortest form that reads back as the same double; a text as it is. */
export function descriptionText(description: string | number): string {
  return typeof description === 'number' ? String(description) : description;
}

/** The rows of a metadata mapping, in its order: single entries with a non-empty, non-zero description. */
export function exifRows(exif: ExifTags): ExifRow[] {
  const rows: ExifRow[] = [];
  for (const [name, entry] of Object.entries(exif)) {
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) continue;
    const { description } = entry;
    if (typeof description === 'number' && description !== 0) rows.push({ name, text: descriptionText(description) });
    else if (typeof description === 'string' && description !== '') rows.push({ name, text: description });
  }
  return rows;
}

/** The clipboard text of a row. */
export function exifRowText(row: ExifRow): string {
  return `${row.name}: ${row.text}`;
}
