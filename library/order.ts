// The library's one sort order: by text on UTF-16 code units, no locale, no case folding.
// Numbers compare by their decimal text, so 10 sorts before 9.

export function compareDefault(a: string | number, b: string | number): number {
  const x = String(a);
  const y = String(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

/** A new sorted list; the given one is left as it is. */
export function sortedDefault<T extends string | number>(values: Iterable<T>): T[] {
  return Array.from(values).sort(compareDefault);
}
