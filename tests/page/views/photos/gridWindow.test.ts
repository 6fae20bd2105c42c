import { describe, expect, it } from 'vitest';
import { gridHeight, rowAt, rowOffsets, rowsBetween, WindowSlots } from 'views/photos/gridWindow';

// 7 tiles in 3 rows of 3 columns, 100 px squares, 4 px apart; tile 4 has chips making it 130 px tall.
const heights = [100, 100, 100, 100, 130, 100, 100];
const offsets = rowOffsets(heights.length, 3, (i) => heights[i], 4);

describe('the windowed grid', () => {
  it('places rows by their tallest tile, a gap apart, and measures the grid without a trailing gap', () => {
    expect([...offsets]).toEqual([0, 104, 238, 342]);
    expect(gridHeight(offsets, 4)).toBe(338);
    expect([...rowOffsets(0, 3, () => 100, 4)]).toEqual([0]);
    expect(gridHeight(rowOffsets(0, 3, () => 100, 4), 4)).toBe(0);
  });

  it.each([
    [-50, 0],
    [0, 0],
    [103, 0], // the gap below a row counts to it
    [104, 1],
    [237, 1],
    [238, 2],
    [5000, 2],
  ])('finds the row at height %i: %i', (y, row) => {
    expect(rowAt(offsets, y)).toBe(row);
  });

  it.each([
    ['the whole grid', -100, 1000, { first: 0, end: 3 }],
    ['the middle row alone', 110, 200, { first: 1, end: 2 }],
    ['a stretch above the grid', -300, -10, { first: 0, end: 0 }],
    ['a stretch below the grid', 400, 900, { first: 0, end: 0 }],
    ['no height', 50, 50, { first: 0, end: 0 }],
  ])('the rows meeting %s', (_, top, bottom, rows) => {
    expect(rowsBetween(offsets, top, bottom)).toEqual(rows);
  });

  it('lays out 100,000 tiles in rows of 8 with their last row short', () => {
    const many = rowOffsets(100_001, 8, () => 50, 4);
    expect(many.length).toBe(12_502);
    expect(gridHeight(many, 4)).toBe(12_501 * 54 - 4);
    expect(rowAt(many, 54 * 6000 + 10)).toBe(6000);
  });
});

describe('the slots of the tiles in the window', () => {
  // Windows over items 0..99 in turn, with the slot each item is drawn in.
  const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);
  it.each([
    {
      name: 'a scroll by a row of 3: the rows that stay keep their tiles, the row that came takes the freed one',
      windows: [range(0, 9), range(3, 12)],
      last: [3, 4, 5, 6, 7, 8, 0, 1, 2],
    },
    { name: 'a jump past the whole window: every tile is handed a new item', windows: [range(0, 6), range(50, 56)], last: [0, 1, 2, 3, 4, 5] },
    { name: 'a taller window: new tiles after the freed ones', windows: [range(0, 6), range(3, 12)], last: [3, 4, 5, 0, 1, 2, 6, 7, 8] },
    { name: 'a shorter window, then a longer one: the lowest free slots first', windows: [range(0, 9), range(6, 12), range(6, 18)], last: [6, 7, 8, 0, 1, 2, 3, 4, 5, 9, 10, 11] },
    { name: 'back up a row', windows: [range(3, 12), range(0, 9)], last: [6, 7, 8, 0, 1, 2, 3, 4, 5] },
    { name: 'an empty window, then items again', windows: [range(0, 3), [], range(0, 3)], last: [0, 1, 2] },
  ])('$name', ({ windows, last }) => {
    const slots = new WindowSlots<number>();
    let assigned: number[] = [];
    let before = new Map<number, number>();
    for (const items of windows) {
      assigned = slots.assign(items);
      expect(new Set(assigned).size).toBe(items.length);
      // An item in both windows stays in its tile.
      items.forEach((item, i) => {
        if (before.has(item)) expect(assigned[i]).toBe(before.get(item));
      });
      before = new Map(items.map((item, i) => [item, assigned[i]]));
    }
    expect(assigned).toEqual(last);
  });
});
