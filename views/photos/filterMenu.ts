// What the "Tags" filter menu lists and which filter chips show, from the labels the photos carry
// and the active filter; and the one table of the filter's switches.
import type { FilterSwitch } from 'library/filtering';

interface SwitchView {
  menuLabel: string;
  chipLabel: string;
  show: 'showUntagged' | 'showNoColor' | 'showNoEmoji';
  hide: 'hideUntagged' | 'hideNoColor' | 'hideNoEmoji';
}

/** Each switch of the filter: its menu row's and its chip's text, the store operations that set it. */
export const FILTER_SWITCHES: Record<FilterSwitch, SwitchView> = {
  nocolor: { menuLabel: 'No color tag', chipLabel: 'No color', show: 'showNoColor', hide: 'hideNoColor' },
  noemoji: { menuLabel: 'No emoji tag', chipLabel: 'No emoji', show: 'showNoEmoji', hide: 'hideNoEmoji' },
  untagged: { menuLabel: 'Show untagged', chipLabel: 'Untagged', show: 'showUntagged', hide: 'hideUntagged' },
};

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
  | { kind: 'emoji'; code: number }
  | { kind: 'tag'; tag: string }
  | { kind: FilterSwitch }
  | { kind: 'separator'; before: FilterSwitch };

export function filterMenuRows(
  colors: readonly string[],
  emojis: readonly number[],
  tags: readonly string[],
  filter: FilterState,
): FilterMenuRow[] {
  const rows: FilterMenuRow[] = [];
  for (const color of colors) if (!filter.colors.includes(color)) rows.push({ kind: 'color', color });
  if (colors.length > 0 && !filter.nocolor) rows.push({ kind: 'separator', before: 'nocolor' }, { kind: 'nocolor' });
  for (const code of emojis) if (!filter.emojis.includes(code)) rows.push({ kind: 'emoji', code });
  if (emojis.length > 0 && !filter.noemoji) rows.push({ kind: 'separator', before: 'noemoji' }, { kind: 'noemoji' });
  for (const tag of tags) if (!filter.tags.includes(tag)) rows.push({ kind: 'tag', tag });
  if (tags.length > 0 && !filter.untagged) rows.push({ kind: 'separator', before: 'untagged' }, { kind: 'untagged' });
  return rows;
}

export type FilterChip =
  | { kind: 'color'; color: string }
  | { kind: 'emoji'; code: number }
  | { kind: 'tag'; tag: string }
  | { kind: FilterSwitch };

export function filterChips(filter: FilterState): FilterChip[] {
  return [
    ...filter.colors.map((color): FilterChip => ({ kind: 'color', color })),
    ...(filter.nocolor ? [{ kind: 'nocolor' } as const] : []),
    ...filter.emojis.map((code): FilterChip => ({ kind: 'emoji', code })),
    ...(filter.noemoji ? [{ kind: 'noemoji' } as const] : []),
    ...filter.tags.map((tag): FilterChip => ({ kind: 'tag', tag })),
    ...(filter.untagged ? [{ kind: 'untagged' } as const] : []),
  ];
}
