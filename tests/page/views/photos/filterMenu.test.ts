import { describe, expect, it } from 'vitest';
import { filterChips, filterMenuRows, type FilterState } from 'views/photos/filterMenu';

const empty: FilterState = { tags: [], untagged: false, colors: [], nocolor: false, emojis: [], noemoji: false };

// Rows written compactly: a colour, emoji or tag by its value, the rest by a short name.
function names(rows: ReturnType<typeof filterMenuRows>): string[] {
  return rows.map((row) => {
    if (row.kind === 'color') return `#${row.color}`;
    if (row.kind === 'emoji') return `e${row.code}`;
    if (row.kind === 'tag') return `t:${row.tag}`;
    if (row.kind === 'separator') return '---';
    return row.kind;
  });
}

describe('filterMenuRows', () => {
  it.each([
    {
      name: 'no labels at all gives an empty menu',
      colors: [], emojis: [], tags: [], filter: empty,
      rows: [],
    },
    {
      name: 'every kind present, empty filter',
      colors: ['f44336', 'ffeb3b'], emojis: [128076, 128169], tags: ['B', 'a'], filter: empty,
      rows: ['#f44336', '#ffeb3b', '---', 'nocolor', 'e128076', 'e128169', '---', 'noemoji', 't:B', 't:a', '---', 'untagged'],
    },
    {
      name: 'values in the filter leave the menu',
      colors: ['f44336', 'ffeb3b'], emojis: [128076], tags: ['x', 'y'],
      filter: { ...empty, colors: ['ffeb3b'], emojis: [128076], tags: ['x'] },
      rows: ['#f44336', '---', 'nocolor', '---', 'noemoji', 't:y', '---', 'untagged'],
    },
    {
      name: 'with No color on, colours not yet chosen run straight into the emoji rows',
      colors: ['f44336'], emojis: [128076], tags: [],
      filter: { ...empty, nocolor: true },
      rows: ['#f44336', 'e128076', '---', 'noemoji'],
    },
    {
      name: 'switches on remove their separator and row only',
      colors: [], emojis: [128076], tags: ['x'],
      filter: { ...empty, noemoji: true, untagged: true },
      rows: ['e128076', 't:x'],
    },
    {
      name: 'filter values no photo carries add no rows, and no switch rows without values',
      colors: [], emojis: [], tags: [],
      filter: { ...empty, colors: ['f44336'], tags: ['gone'] },
      rows: [],
    },
    {
      name: 'tag comparison is exact',
      colors: [], emojis: [], tags: ['Cat'],
      filter: { ...empty, tags: ['cat'] },
      rows: ['t:Cat', '---', 'untagged'],
    },
  ])('$name', ({ colors, emojis, tags, filter, rows }) => {
    expect(names(filterMenuRows(colors, emojis, tags, filter))).toEqual(rows);
  });
});

describe('filterChips', () => {
  it('lists colours, No color, emojis, No emoji, tags, Untagged in that order', () => {
    const chips = filterChips({
      tags: ['a', 'b'], untagged: true, colors: ['4caf50', 'f44336'], nocolor: true, emojis: [128077], noemoji: true,
    });
    expect(chips).toEqual([
      { kind: 'color', color: '4caf50' },
      { kind: 'color', color: 'f44336' },
      { kind: 'nocolor' },
      { kind: 'emoji', code: 128077 },
      { kind: 'noemoji' },
      { kind: 'tag', tag: 'a' },
      { kind: 'tag', tag: 'b' },
      { kind: 'untagged' },
    ]);
  });

  it('shows nothing for an empty filter', () => {
    expect(filterChips(empty)).toEqual([]);
  });
});
