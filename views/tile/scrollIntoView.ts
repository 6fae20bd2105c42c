// A tile that becomes selected is brought into the photos pane, keeping a 52 px band to the edges.

const BAND = 52;

export interface ScrollGeometry {
  top: number; // tile's top edge, from the top of the pane's scrolled content
  height: number; // tile's height
  viewHeight: number; // pane's client height
  scrollTop: number; // pane's scroll offset, whole pixels
}

// The new scroll offset of the pane, or null when the tile may stay where it is.
export function scrollTargetFor({ top, height, viewHeight, scrollTop }: ScrollGeometry): number | null {
  if (top < scrollTop + BAND) return top - BAND;
  if (top > scrollTop + viewHeight - BAND) return top - viewHeight + height + BAND;
  return null;
}

/**
 * Where the rule sends the pane for the last of the tiles that became selected in one change:
 * `fromLast` gives their grid positions from the last one back, each is tried against the same
 * scroll offset, and the first that asks for a scroll decides; null when none does. Only the
 * positions tried are asked for, so a change of 100,000 tiles usually costs one.
 */
export function lastScrollTarget(
  fromLast: Iterable<number>,
  geometryOf: (position: number) => ScrollGeometry,
): number | null {
  for (const position of fromLast) {
    const top = scrollTargetFor(geometryOf(position));
    if (top !== null) return top;
  }
  return null;
}
