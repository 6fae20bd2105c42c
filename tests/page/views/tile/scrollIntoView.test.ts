import { describe, expect, it } from 'vitest';
import { lastScrollTarget, scrollTargetFor } from 'views/tile/scrollIntoView';

describe('scrollTargetFor', () => {
  // A pane 600 px high, scrolled to 1000: the bands are 1000..1052 and 1548..1600.
  it.each([
    { top: 1560, height: 200, expected: 1212, why: 'top below the lower band: bottom edge 52 px above the pane bottom' },
    { top: 1548, height: 200, expected: null, why: 'top exactly on the lower limit stays' },
    { top: 1540, height: 200, expected: null, why: 'top inside, lower part hidden, stays' },
    { top: 1040, height: 200, expected: 988, why: 'top inside the upper band: 52 px below the pane top' },
    { top: 1052, height: 200, expected: null, why: 'top exactly on the upper limit stays' },
    { top: 1200, height: 200, expected: null, why: 'well inside' },
    { top: 30, height: 200, expected: -22, why: 'near the top of the content: below zero, the caller scrolls to the top' },
    { top: 3000, height: 80, expected: 2532, why: 'far below' },
  ])('top $top, height $height → $expected ($why)', ({ top, height, expected }) => {
    expect(scrollTargetFor({ top, height, viewHeight: 600, scrollTop: 1000 })).toBe(expected);
  });
});

describe('lastScrollTarget', () => {
  // Tiles of 100 px in one column; the pane shows 1000..1600.
  const geometryOf = (position: number) => ({ top: position * 100, height: 100, viewHeight: 600, scrollTop: 1000 });

  it.each([
    { positions: [2, 12, 30], expected: 2552, why: 'the last one, below the view, decides' },
    { positions: [2, 11, 12], expected: 148, why: 'tiles in view are passed over for the one above' },
    { positions: [11, 12], expected: null, why: 'all in view: no scroll' },
    { positions: [], expected: null, why: 'nothing turned' },
  ])('$positions → $expected ($why)', ({ positions, expected }) => {
    expect(lastScrollTarget([...positions].reverse(), geometryOf)).toBe(expected);
  });

  it('asks for no position past the one that decides', () => {
    const asked: number[] = [];
    function* fromLast() {
      for (let position = 99_999; position >= 0; position--) {
        asked.push(position);
        yield position;
      }
    }
    expect(lastScrollTarget(fromLast(), geometryOf)).toBe(9_999_452);
    expect(asked).toEqual([99_999]);
  });
});
