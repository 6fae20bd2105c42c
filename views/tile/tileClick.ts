// What a click on a tile's picture does: a plain click selects only that photo, Ctrl adds or
// removes it, any other modifier combination leaves everything alone.
export type TileClick = 'toggleSelectOne' | 'toggleSelect' | null;

export function tileClickAction(event: Pick<MouseEvent, 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>): TileClick {
  if (event.shiftKey || event.altKey || event.metaKey) return null;
  return event.ctrlKey ? 'toggleSelect' : 'toggleSelectOne';
}
