// The window-wide key bindings of the index page: key releases, by key value, Ctrl alone decides.

export type KeyOperation = 'selectAll' | 'nextSelect' | 'prevSelect' | 'upSelect' | 'downSelect';

export type KeyAction = { op: KeyOperation } | { op: 'toggleColorPhotos'; color: string };

export interface KeyTarget {
  selectAll(): void;
  nextSelect(): void;
  prevSelect(): void;
  upSelect(): void;
  downSelect(): void;
  toggleColorPhotos(color: string): void;
  readonly colorHexList: readonly string[];
}

const ARROWS: Record<string, KeyOperation> = {
  ArrowRight: 'nextSelect',
  ArrowLeft: 'prevSelect',
  ArrowUp: 'upSelect',
  ArrowDown: 'downSelect',
};

export function keyAction(key: string, ctrl: boolean, palette: readonly string[]): KeyAction | null {
  if (ctrl) return key === 'a' ? { op: 'selectAll' } : null;
  const arrow = ARROWS[key];
  if (arrow) return { op: arrow };
  const digit = ['1', '2', '3', '4', '5'].indexOf(key);
  if (digit >= 0 && digit < palette.length) return { op: 'toggleColorPhotos', color: palette[digit] };
  return null;
}

// Typing in a text field or answering a dialog must not relabel or reselect photos.
export function keyReachesBindings(event: KeyboardEvent, doc: Document = document): boolean {
  const target = event.target;
  if (target instanceof HTMLElement) {
    if (target.isContentEditable || target.closest('input, textarea')) return false;
  }
  return doc.querySelector('.q-dialog') === null;
}

export function bindKeys(win: Window, target: KeyTarget): () => void {
  const onKeyUp = (event: KeyboardEvent) => {
    if (!keyReachesBindings(event, win.document)) return;
    const action = keyAction(event.key, event.ctrlKey, target.colorHexList);
    if (action === null) return;
    if (action.op === 'toggleColorPhotos') target.toggleColorPhotos(action.color);
    else target[action.op]();
  };
  win.addEventListener('keyup', onKeyUp);
  return () => win.removeEventListener('keyup', onKeyUp);
}
