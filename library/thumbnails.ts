// Grid pictures made by the host: reduced copies of the photos, in memory only.
import { encodePathSegment, extensionOf, photoFileUrl } from 'library/paths';
import { PHOTO_EXTENSIONS } from 'library/photoFolder';

/** Sizes (device pixels, longer side) the host is asked for, so tiles of similar width share a cache entry. */
export const THUMBNAIL_SIZES = [128, 192, 256, 384, 512, 768, 1024, 1536, 2048, 3072, 4096] as const;

/** The header holding the photo's size once upright, "<width>x<height>". */
export const PHOTO_SIZE_HEADER = 'X-Photo-Size';

/** 1: the picture the camera embedded, at once; 2: decoded from the photo. */
export type ThumbnailStage = 1 | 2;

/** How a tile gets its picture: JPEGs in two stages, PNGs reduced once, others as the file. */
export type PictureKind = 'jpeg' | 'png' | 'file';

export interface PhotoSize {
  width: number;
  height: number;
}

/** The smallest offered size that covers a tile `cssWidth` wide at `pixelRatio`. */
export function thumbnailSize(cssWidth: number, pixelRatio: number): number {
  const needed = Math.ceil(cssWidth * (pixelRatio > 0 ? pixelRatio : 1));
  return THUMBNAIL_SIZES.find((size) => size >= needed) ?? THUMBNAIL_SIZES[THUMBNAIL_SIZES.length - 1];
}

export function pictureKind(path: string): PictureKind {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return PHOTO_EXTENSIONS.get(extensionOf(name).toLowerCase()) ?? 'file';
}

/** The thumbnail URL of a path: the local-file URL's encoded path on the "thumb" scheme. */
export function thumbnailUrl(path: string, size: number, stage: ThumbnailStage): string {
  return `thumb://localhost/${encodePathSegment(path)}?size=${size}&stage=${stage}`;
}

export function parsePhotoSize(header: string | null): PhotoSize | null {
  const match = /^(\d+)x(\d+)$/.exec(header ?? '');
  if (!match) return null;
  const width = Number(match[1]);
  const height = Number(match[2]);
  return width > 0 && height > 0 ? { width, height } : null;
}

/**
 * The box the photo itself takes in a tile's square (fitted, never enlarged), so a first,
 * smaller picture already takes the place of the final one.
 */
export function pictureBox(size: PhotoSize): Record<string, string> {
  return {
    width: `min(100cqw, calc(100cqh * ${size.width / size.height}), ${size.width}px)`,
    aspectRatio: `${size.width} / ${size.height}`,
  };
}

export interface LoadedPicture {
  url: string;
  /** True when `url` is an object URL to revoke once it's no longer shown. */
  owned: boolean;
  photoSize: PhotoSize | null;
}

/** Fetches one stage as an object URL; rejects on abort or when the host can't answer. */
export async function loadThumbnail(
  path: string,
  size: number,
  stage: ThumbnailStage,
  signal: AbortSignal,
): Promise<LoadedPicture> {
  const response = await fetch(thumbnailUrl(path, size, stage), { signal });
  if (!response.ok) throw new Error(`thumbnail of ${path}: status ${response.status}`);
  const blob = await response.blob();
  return {
    url: URL.createObjectURL(blob),
    owned: true,
    photoSize: parsePhotoSize(response.headers.get(PHOTO_SIZE_HEADER)),
  };
}

/** The file itself: what a tile shows when no thumbnail can be had. */
export function filePicture(path: string): LoadedPicture {
  return { url: photoFileUrl(path), owned: false, photoSize: null };
}
