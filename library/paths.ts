// Paths are joined as text; the separator lives here only.
export const PATH_SEPARATOR = '/';

export function joinPath(dir: string, name: string): string {
  return dir + PATH_SEPARATOR + name;
}

// A file name need not be UTF-8. The host sends each byte of a name that is not part of a valid
// UTF-8 character as the lone surrogate U+DC80..U+DCFF with the same low byte, and turns it back
// into that byte wherever the page hands the path back, so paths are kept exactly as received.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** A name or path as the user sees it: each byte that is not text shown as U+FFFD. */
export function shownName(text: string): string {
  return text.replace(LONE_SURROGATE, '\ufffd');
}

/**
 * A path as one percent-encoded URL segment ("/" encoded too) of the exact bytes it names: a byte's
 * surrogate becomes that byte's escape. (encodeURIComponent refuses lone surrogates.)
 */
export function encodePathSegment(path: string): string {
  let out = '';
  let from = 0;
  for (const match of path.matchAll(LONE_SURROGATE)) {
    const unit = match[0].charCodeAt(0);
    out += encodeURIComponent(path.slice(from, match.index));
    out += unit >= 0xdc80 && unit <= 0xdcff ? `%${(unit & 0xff).toString(16).toUpperCase()}` : '%EF%BF%BD';
    from = match.index + 1;
  }
  return out + encodeURIComponent(path.slice(from));
}

/** The local-file URL under which the host serves a path: the whole path is one encoded segment. */
export function photoFileUrl(path: string): string {
  const windows = typeof navigator !== 'undefined' && navigator.userAgent.includes('Windows');
  return (windows ? 'https://asset.localhost/' : 'asset://localhost/') + encodePathSegment(path);
}

/** The part of a name after its last full stop, case kept; empty without one. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1);
}
