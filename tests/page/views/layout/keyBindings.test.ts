import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { bindKeys, type KeyTarget } from 'views/layout/keyBindings';

const PALETTE = ['f44336', 'ff9800', 'ffeb3b', 'cddc39', '4caf50'];

function recorder() {
  const calls: string[] = [];
  const target: KeyTarget = {
    colorHexList: PALETTE,
    selectAll: () => calls.push('selectAll'),
    nextSelect: () => calls.push('nextSelect'),
    prevSelect: () => calls.push('prevSelect'),
    upSelect: () => calls.push('upSelect'),
    downSelect: () => calls.push('downSelect'),
    undo: () => calls.push('undo'),
    redo: () => calls.push('redo'),
    toggleColorPhotos: (color) => calls.push(`toggleColorPhotos ${color}`),
  };
  return { calls, target };
}

describe('key bindings', () => {
  let calls: string[];
  let unbind: () => void;

  beforeEach(() => {
    const r = recorder();
    calls = r.calls;
    unbind = bindKeys(window, r.target);
  });
  afterEach(() => {
    unbind();
    document.body.innerHTML = '';
  });

  const release = (init: KeyboardEventInit, on: EventTarget = window) =>
    on.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true, ...init }));

  it.each([
    [{ key: 'a', ctrlKey: true }, 'selectAll'],
    [{ key: 'a', ctrlKey: true, altKey: true }, 'selectAll'],
    [{ key: 'A', ctrlKey: true, shiftKey: true }, null],
    [{ key: 'a' }, null],
    [{ key: 'q', ctrlKey: true, code: 'KeyA' }, null],
    [{ key: 'z', ctrlKey: true }, 'undo'],
    [{ key: 'Z', ctrlKey: true }, 'undo'],
    [{ key: 'Z', ctrlKey: true, shiftKey: true }, 'redo'],
    [{ key: 'z', ctrlKey: true, shiftKey: true }, 'redo'],
    [{ key: 'y', ctrlKey: true }, 'redo'],
    [{ key: 'z' }, null],
    [{ key: 'y' }, null],
    [{ key: 'w', ctrlKey: true, code: 'KeyZ' }, null],
    [{ key: 'constructor', ctrlKey: true }, null],
    [{ key: 'ArrowRight' }, 'nextSelect'],
    [{ key: 'ArrowLeft' }, 'prevSelect'],
    [{ key: 'ArrowUp' }, 'upSelect'],
    [{ key: 'ArrowDown' }, 'downSelect'],
    [{ key: 'ArrowDown', shiftKey: true }, 'downSelect'],
    [{ key: 'ArrowDown', ctrlKey: true }, null],
    [{ key: '1' }, 'toggleColorPhotos f44336'],
    [{ key: '2' }, 'toggleColorPhotos ff9800'],
    [{ key: '3', altKey: true }, 'toggleColorPhotos ffeb3b'],
    [{ key: '4', metaKey: true }, 'toggleColorPhotos cddc39'],
    [{ key: '5' }, 'toggleColorPhotos 4caf50'],
    [{ key: '1', code: 'Numpad1' }, 'toggleColorPhotos f44336'],
    [{ key: '!', shiftKey: true, code: 'Digit1' }, null],
    [{ key: 'End', code: 'Numpad1' }, null],
    [{ key: '1', ctrlKey: true }, null],
    [{ key: '6' }, null],
    [{ key: '0' }, null],
    [{ key: 'Enter' }, null],
  ])('release %o → %s', (init, expected) => {
    release(init);
    expect(calls).toEqual(expected === null ? [] : [expected]);
  });

  it('acts on key release only', () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: '1' }));
    expect(calls).toEqual([]);
  });

  it.each([
    ['a text input', '<input type="text">', 'input'],
    ['a text area', '<textarea></textarea>', 'textarea'],
    ['an editable element', '<div contenteditable="true"><span>x</span></div>', 'span'],
  ])('ignores keys released in %s', (_name, html, selector) => {
    document.body.innerHTML = html;
    release({ key: '1' }, document.querySelector(selector)!);
    release({ key: 'z', ctrlKey: true }, document.querySelector(selector)!);
    expect(calls).toEqual([]);
  });

  it('ignores keys while a dialog is open, and acts again once it is gone', () => {
    document.body.innerHTML = '<div class="q-dialog"></div>';
    release({ key: 'ArrowRight' });
    release({ key: 'z', ctrlKey: true });
    release({ key: 'y', ctrlKey: true });
    expect(calls).toEqual([]);
    document.body.innerHTML = '<button>Open photos</button>';
    release({ key: 'ArrowRight' }, document.querySelector('button')!);
    expect(calls).toEqual(['nextSelect']);
  });

  it('stops listening once unbound', () => {
    unbind();
    release({ key: '1' });
    expect(calls).toEqual([]);
  });
});
