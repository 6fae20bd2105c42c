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
 * Where the rule sends the pane for the last of the tiles that became selected in one change
 * (in grid order): tiles are tried from the last one back, each against the same scroll offset,
 * and the first that asks for a scroll decides; null when none does.
 */
export function lastScrollTarget(
  count: number,
  geometryOf: (nth: number) => ScrollGeometry,
): number | null {
  for (let nth = count - 1; nth >= 0; nth--) {
    const top = scrollTargetFor(geometryOf(nth));
    if (top !== null) return top;
  }
  return null;
}
