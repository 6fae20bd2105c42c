// The known tags (`state.tags`) with their lower-cased keys kept beside them, so that adding a tag
// never scans the list: a folder whose photos carry 10,000 distinct tags loads as fast as one with ten.
import { toRaw } from 'vue';
import type { LibraryState } from './types';

export class KnownTags {
  private readonly keys = new Set<string>();

  /** `replacing`, if given, is told the list in place just before each new one replaces it. */
  constructor(
    private readonly state: Pick<LibraryState, 'tags'>,
    private readonly replacing?: (previous: readonly string[]) => void,
  ) {}

  /** Puts a new list in place and rebuilds the keys (for operations that remove tags). */
  replace(tags: string[]): void {
    this.replacing?.(toRaw(this.state.tags));
    this.state.tags = tags;
    this.keys.clear();
    for (const tag of tags) this.keys.add(tag.toLowerCase());
  }

  /** Appends each tag unless one equal to it ignoring letter case is known; one new list for all. */
  add(tags: Iterable<string>): void {
    const added: string[] = [];
    for (const tag of tags) {
      const key = tag.toLowerCase();
      if (this.keys.has(key)) continue;
      this.keys.add(key);
      added.push(tag);
    }
    if (added.length === 0) return;
    this.replacing?.(toRaw(this.state.tags));
    this.state.tags = [...toRaw(this.state.tags), ...added];
  }
}
