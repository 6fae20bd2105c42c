import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The module keeps the time of the last scroll: each case gets it fresh.
async function freshModule() {
  vi.resetModules();
  return import('views/tile/pictureStart');
}

const scroll = () => window.dispatchEvent(new Event('scroll'));
const frames = (count: number) => vi.advanceTimersByTime(count * 16 + 1);

describe('when a tile that came into view starts its picture', () => {
  beforeEach(() => vi.useFakeTimers({ now: 10_000, toFake: ['requestAnimationFrame', 'setTimeout', 'performance', 'Date'] }));
  afterEach(() => vi.useRealTimers());

  it('starts at once with no scroll going on, also a while after one', async () => {
    const { startInView } = await freshModule();
    const started: string[] = [];
    startInView({}, () => started.push('first screen'));
    expect(started).toEqual(['first screen']);
    scroll();
    vi.advanceTimersByTime(150);
    startInView({}, () => started.push('after the scroll'));
    expect(started).toEqual(['first screen', 'after the scroll']);
  });

  it('during a scroll, starts a tile only once it stayed in view across a frame', async () => {
    const { startInView } = await freshModule();
    startInView({}, () => undefined); // listening from here on
    const started: string[] = [];
    scroll();
    startInView({}, () => started.push('stays'));
    frames(1);
    expect(started).toEqual([]);
    frames(1);
    expect(started).toEqual(['stays']);
    frames(5);
    expect(started).toEqual(['stays']);
  });

  it('a tile that left the view or went away before its start never starts; coming back starts it again', async () => {
    const { forgetStart, startInView } = await freshModule();
    startInView({}, () => undefined);
    const started: string[] = [];
    const passing = {};
    const back = {};
    scroll();
    startInView(passing, () => started.push('passing'));
    startInView(back, () => started.push('back'));
    frames(1);
    forgetStart(passing);
    forgetStart(back);
    scroll();
    startInView(back, () => started.push('back'));
    frames(3);
    expect(started).toEqual(['back']);
  });
});
