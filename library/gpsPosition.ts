import type { ExifEntry, ExifTags } from './exifTags';

/** A position in signed decimal degrees: north and east positive. */
export interface GpsCoord {
  lat: number;
  lng: number;
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function singleTag(entry: ExifEntry | undefined) {
  return entry === undefined || Array.isArray(entry) ? undefined : entry;
}

// A numeric description as it is; a text only when all of it (blanks aside) is a decimal number.
function coordinate(entry: ExifEntry | undefined): number | null {
  const description = singleTag(entry)?.description;
  if (description === undefined || description === null || description === '' || description === 0) return null;
  let number: number;
  if (typeof description === 'number') number = description;
  else {
    const text = String(description).trim();
    if (!DECIMAL.test(text)) return null;
    number = Number(text);
  }
  return Number.isFinite(number) && number !== 0 ? number : null;
}

// References arrive as one-letter lists (["S"]); a plain text is accepted too.
function reference(entry: ExifEntry | undefined): unknown {
  const value = singleTag(entry)?.value;
  return Array.isArray(value) ? value[0] : value;
}

/** The photo's position from its GPS tags, or null when they hold no usable one. */
export function gpsPosition(exif: ExifTags): GpsCoord | null {
  const lat = coordinate(exif.GPSLatitude);
  const lng = coordinate(exif.GPSLongitude);
  if (lat === null || lng === null) return null;
  return {
    lat: reference(exif.GPSLatitudeRef) === 'S' ? -lat : lat,
    lng: reference(exif.GPSLongitudeRef) === 'W' ? -lng : lng,
  };
}
