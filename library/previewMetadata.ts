import { shallowRef } from 'vue';
import type { ExifTags } from './exifTags';
import { gpsPosition, type GpsCoord } from './gpsPosition';

/** What the preview pane knows of its photo: both always describe the same file. */
export interface PreviewMetadata {
  exif: ExifTags | null;
  coord: GpsCoord | null;
}

const NONE: PreviewMetadata = Object.freeze({ exif: null, coord: null });

/**
 * The preview pane's metadata. Reads may overlap and finish in any order; each new read
 * or preview change makes the earlier reads stale, and a stale read never lands.
 */
export function createPreviewMetadata(read: (path: string) => Promise<ArrayBuffer>, parse: (bytes: ArrayBuffer) => Promise<ExifTags>) {
  const metadata = shallowRef<PreviewMetadata>(NONE);
  let generation = 0;

  async function load(path: string): Promise<void> {
    const mine = ++generation;
    let next = NONE;
    try {
      const exif = await parse(await read(path));
      next = { exif, coord: gpsPosition(exif) };
    } catch (error) {
      console.error(`reading the metadata of ${path} failed:`, error);
    }
    if (mine === generation) metadata.value = next;
  }

  /** Another photo became the preview: reads still running describe the old one. */
  function invalidate(): void {
    generation++;
  }

  /** No preview photo: nothing to describe. */
  function clear(): void {
    generation++;
    metadata.value = NONE;
  }

  return { metadata, load, invalidate, clear };
}
