// A tile that becomes selected brings itself into the photos pane, keeping a 52 px band to the edges.
import { nextTick } from 'vue';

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
function scrollTarget(tile: HTMLElement): { pane: HTMLElement; top: number } | null {
  const panel = tile.parentElement?.parentElement?.parentElement;
  const pane = panel?.parentElement;
  if (!panel || !pane) return null;
  const top = scrollTargetFor({
    top: tile.getBoundingClientRect().top - panel.getBoundingClientRect().top,
    height: tile.offsetHeight,
    viewHeight: pane.clientHeight,
    scrollTop: Math.floor(pane.scrollTop + 0.5),
  });
  return top === null ? null : { pane, top };
}

// Requests made while one change is drawn are applied together once it is: every tile is measured
// against the same scroll offset (a smooth scroll has not moved yet) and the last request decides,
// while the grid is laid out once instead of once per tile (selecting thousands at once).
let pending: HTMLElement[] = [];

function applyPending(): void {
  const tiles = pending;
  pending = [];
  let last: { pane: HTMLElement; top: number } | null = null;
  for (const tile of tiles) last = scrollTarget(tile) ?? last;
  last?.pane.scrollTo({ top: Math.max(0, last.top), behavior: 'smooth' });
}

export function scrollTileIntoView(tile: HTMLElement | null | undefined): void {
  if (!tile) return;
  if (pending.push(tile) === 1) void nextTick(applyPending);
}
