// The window-wide key bindings of the index page: key releases, by key value, Ctrl decides first.
// Only undo and redo look at Shift, so that Ctrl+Z undoes whether Caps Lock is on or not.

export type KeyOperation = 'selectAll' | 'nextSelect' | 'prevSelect' | 'upSelect' | 'downSelect' | 'undo' | 'redo';

export type KeyAction = { op: KeyOperation } | { op: 'toggleColorPhotos'; color: string };

export interface KeyTarget {
  selectAll(): void;
  nextSelect(): void;
  prevSelect(): void;
  upSelect(): void;
  downSelect(): void;
  undo(): void;
  redo(): void;
  toggleColorPhotos(color: string): void;
  readonly colorHexList: readonly string[];
}

const ARROWS: Record<string, KeyOperation> = {
  ArrowRight: 'nextSelect',
  ArrowLeft: 'prevSelect',
  ArrowUp: 'upSelect',
  ArrowDown: 'downSelect',
};

const CTRL_KEYS: Record<string, (shift: boolean) => KeyOperation> = {
  a: () => 'selectAll',
  z: (shift) => (shift ? 'redo' : 'undo'),
  Z: (shift) => (shift ? 'redo' : 'undo'),
  y: () => 'redo',
  Y: () => 'redo',
};

export function keyAction(key: string, ctrl: boolean, palette: readonly string[], shift = false): KeyAction | null {
  if (ctrl) {
    const op = Object.hasOwn(CTRL_KEYS, key) ? CTRL_KEYS[key] : undefined;
    return op ? { op: op(shift) } : null;
  }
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
    const action = keyAction(event.key, event.ctrlKey, target.colorHexList, event.shiftKey);
    if (action === null) return;
    if (action.op === 'toggleColorPhotos') target.toggleColorPhotos(action.color);
    else target[action.op]();
  };
  win.addEventListener('keyup', onKeyUp);
  return () => win.removeEventListener('keyup', onKeyUp);
}
