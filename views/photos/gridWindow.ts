// The arithmetic of the windowed grid: where each row starts, which rows a stretch of the pane
// meets. Rows are `gap` apart; a row is as tall as its tallest tile.

/** The top of every row and, last, the grid's height plus one gap: `count` tiles in `columns`. */
export function rowOffsets(count: number, columns: number, tileHeight: (index: number) => number, gap: number): Float64Array {
  const rows = columns > 0 ? Math.ceil(count / columns) : 0;
  const offsets = new Float64Array(rows + 1);
  let top = 0;
  for (let row = 0; row < rows; row++) {
    offsets[row] = top;
    let height = 0;
    const end = Math.min(count, (row + 1) * columns);
    for (let index = row * columns; index < end; index++) {
      const h = tileHeight(index);
      if (h > height) height = h;
    }
    top += height + gap;
  }
  offsets[rows] = top;
  return offsets;
}

/** The grid's height: every row and the gaps between them. */
export function gridHeight(offsets: Float64Array, gap: number): number {
  const rows = offsets.length - 1;
  return rows > 0 ? offsets[rows] - gap : 0;
}

/** The row at height `y` of the grid (a gap counts to the row above); 0 above the grid, the last row below it. */
export function rowAt(offsets: Float64Array, y: number): number {
  const rows = offsets.length - 1;
  if (rows <= 0) return 0;
  let low = 0;
  let high = rows - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** The rows [first, end) that meet the stretch from `top` to `bottom` of the grid; empty when none does. */
export function rowsBetween(offsets: Float64Array, top: number, bottom: number): { first: number; end: number } {
  const rows = offsets.length - 1;
  if (rows <= 0 || bottom <= 0 || top >= offsets[rows] || bottom <= top) return { first: 0, end: 0 };
  return { first: rowAt(offsets, top), end: rowAt(offsets, bottom) + 1 };
}

/**
 * Slots for the items of a window, used as the keys of their tiles: an item that stays in the
 * window keeps its slot, and the slots of items that left go to the ones that came, so a scroll
 * hands existing tiles new items rather than making and removing tiles.
 */
export class WindowSlots<T> {
  private slotOf = new Map<T, number>();

  /** The slot of each of `items`, all different; newcomers take the lowest free slots. */
  assign(items: readonly T[]): number[] {
    const slots = items.map((item) => this.slotOf.get(item) ?? -1);
    const taken = new Set<number>();
    slots.forEach((slot, i) => {
      if (slot < 0) return;
      if (taken.has(slot)) slots[i] = -1; // an item listed twice keeps its slot once
      else taken.add(slot);
    });
    let free = 0;
    this.slotOf = new Map();
    items.forEach((item, i) => {
      if (slots[i] < 0) {
        while (taken.has(free)) free++;
        slots[i] = free;
        taken.add(free);
      }
      this.slotOf.set(item, slots[i]);
    });
    return slots;
  }
}
