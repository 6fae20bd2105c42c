// What the "Tags" filter menu lists and which filter chips show, from the labels the photos carry
// and the active filter.

export interface FilterState {
  tags: readonly string[];
  untagged: boolean;
  colors: readonly string[];
  nocolor: boolean;
  emojis: readonly number[];
  noemoji: boolean;
}

export type FilterMenuRow =
  | { kind: 'color'; color: string }
  | { kind: 'noColor' }
  | { kind: 'emoji'; code: number }
  | { kind: 'noEmoji' }
  | { kind: 'tag'; tag: string }
  | { kind: 'untagged' }
  | { kind: 'separator'; before: 'noColor' | 'noEmoji' | 'untagged' };

export function filterMenuRows(
  colors: readonly string[],
  emojis: readonly number[],
  tags: readonly string[],
  filter: FilterState,
): FilterMenuRow[] {
  const rows: FilterMenuRow[] = [];
  for (const color of colors) if (!filter.colors.includes(color)) rows.push({ kind: 'color', color });
  if (colors.length > 0 && !filter.nocolor) rows.push({ kind: 'separator', before: 'noColor' }, { kind: 'noColor' });
  for (const code of emojis) if (!filter.emojis.includes(code)) rows.push({ kind: 'emoji', code });
  if (emojis.length > 0 && !filter.noemoji) rows.push({ kind: 'separator', before: 'noEmoji' }, { kind: 'noEmoji' });
  for (const tag of tags) if (!filter.tags.includes(tag)) rows.push({ kind: 'tag', tag });
  if (tags.length > 0 && !filter.untagged) rows.push({ kind: 'separator', before: 'untagged' }, { kind: 'untagged' });
  return rows;
}

export type FilterChip =
  | { kind: 'color'; color: string }
  | { kind: 'noColor' }
  | { kind: 'emoji'; code: number }
  | { kind: 'noEmoji' }
  | { kind: 'tag'; tag: string }
  | { kind: 'untagged' };

export function filterChips(filter: FilterState): FilterChip[] {
  return [
    ...filter.colors.map((color): FilterChip => ({ kind: 'color', color })),
    ...(filter.nocolor ? [{ kind: 'noColor' } as const] : []),
    ...filter.emojis.map((code): FilterChip => ({ kind: 'emoji', code })),
    ...(filter.noemoji ? [{ kind: 'noEmoji' } as const] : []),
    ...filter.tags.map((tag): FilterChip => ({ kind: 'tag', tag })),
    ...(filter.untagged ? [{ kind: 'untagged' } as const] : []),
  ];
}

export const emojiChar = (code: number): string => String.fromCodePoint(code);
