import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The module counts frames and scrolls: each case gets it fresh.
async function freshModule() {
  vi.resetModules();
  return import('views/tile/pictureStart');
}

// Frames come only when a case says so; time passes on its own.
let requested: FrameRequestCallback[] = [];
function frames(count: number) {
  for (let i = 0; i < count; i++) {
    vi.advanceTimersByTime(16);
    const now = requested;
    requested = [];
    for (const callback of now) callback(performance.now());
  }
}
const scroll = () => window.dispatchEvent(new Event('scroll'));

describe('when a tile that came into view starts its picture', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'performance', 'Date'] });
    requested = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => requested.push(callback));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('starts at once with no scroll going on, also once a scroll has stopped', async () => {
    const { startInView } = await freshModule();
    const started: string[] = [];
    startInView({}, () => started.push('first screen'));
    expect(started).toEqual(['first screen']);
    scroll();
    frames(2);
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

  it('a slow frame of a scroll does not pass for the scroll having stopped', async () => {
    const { startInView } = await freshModule();
    startInView({}, () => undefined);
    const started: string[] = [];
    scroll();
    vi.advanceTimersByTime(500); // no frame comes meanwhile
    startInView({}, () => started.push('in a slow frame'));
    expect(started).toEqual([]);
    frames(2);
    expect(started).toEqual(['in a slow frame']);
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
