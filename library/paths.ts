// Paths are joined as text; the separator lives here only.
export const PATH_SEPARATOR = '/';

export function joinPath(dir: string, name: string): string {
  return dir + PATH_SEPARATOR + name;
}

/** The local-file URL under which the host serves a path: the whole path is one encoded segment. */
export function photoFileUrl(path: string): string {
  const windows = typeof navigator !== 'undefined' && navigator.userAgent.includes('Windows');
  return (windows ? 'https://asset.localhost/' : 'asset://localhost/') + encodeURIComponent(path);
}

/** The part of a name after its last full stop, case kept; empty without one. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1);
}
