import { describe, expect, it } from 'vitest';
import { tileClickAction } from 'views/tile/tileClick';

const none = { ctrlKey: false, shiftKey: false, altKey: false, metaKey: false };

describe('tileClickAction', () => {
  it.each([
    [{}, 'toggleSelectOne'],
    [{ ctrlKey: true }, 'toggleSelect'],
    [{ shiftKey: true }, null],
    [{ altKey: true }, null],
    [{ metaKey: true }, null],
    [{ ctrlKey: true, shiftKey: true }, null],
    [{ ctrlKey: true, altKey: true }, null],
    [{ ctrlKey: true, metaKey: true }, null],
  ])('modifiers %o → %s', (modifiers, expected) => {
    expect(tileClickAction({ ...none, ...modifiers })).toBe(expected);
  });
});
