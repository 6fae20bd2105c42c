// A tile that becomes selected brings itself into the photos pane, keeping a 52 px band to the edges.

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

// tile → grid → grid area → photos panel → pane
export function scrollTileIntoView(tile: HTMLElement | null | undefined): void {
  const panel = tile?.parentElement?.parentElement?.parentElement;
  const pane = panel?.parentElement;
  if (!tile || !panel || !pane) return;
  const target = scrollTargetFor({
    top: tile.getBoundingClientRect().top - panel.getBoundingClientRect().top,
    height: tile.offsetHeight,
    viewHeight: pane.clientHeight,
    scrollTop: Math.floor(pane.scrollTop + 0.5),
  });
  if (target !== null) pane.scrollTo({ top: Math.max(0, target), behavior: 'smooth' });
}
