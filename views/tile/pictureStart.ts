// When a tile that came into view starts loading its picture. While the pane scrolls, a tile
// starts only once it stayed in view across a frame: a fast scroll passes tiles that are in view
// for one frame alone, and their loads would only take time from the frames of the scroll.
// With no scroll in the last frames (a folder opened, a tile grown) the load starts at once.
// Counted in frames, not time: on a busy machine one frame of a scroll can take 100 ms.

// A tile that came into view in frame n starts in frame n + 2, if it was still in view after
// frame n + 1; the pane counts as still after as many frames without a scroll.
const FRAMES_IN_VIEW = 2;

let frame = 0;
let lastScroll = -Infinity; // the frame of the last scroll event
let ticking = false;
const waiting = new Map<object, { since: number; start: () => void }>();

let listening = false;
function listen() {
  if (listening) return;
  listening = true;
  // Scroll events don't bubble: a capturing listener on the window hears every scrolled element.
  window.addEventListener(
    'scroll',
    () => {
      lastScroll = frame;
      tick();
    },
    { capture: true, passive: true },
  );
}

function onFrame() {
  ticking = false;
  frame++;
  for (const [owner, entry] of waiting) {
    if (frame - entry.since < FRAMES_IN_VIEW) continue;
    waiting.delete(owner);
    entry.start();
  }
  if (waiting.size > 0 || frame - lastScroll < FRAMES_IN_VIEW) tick();
}

function tick() {
  if (ticking) return;
  ticking = true;
  requestAnimationFrame(onFrame);
}

/** Runs `start` for `owner`, which just came into view: now, or once it stayed in view. */
export function startInView(owner: object, start: () => void) {
  listen();
  if (frame - lastScroll >= FRAMES_IN_VIEW) {
    waiting.delete(owner);
    start();
    return;
  }
  if (!waiting.has(owner)) waiting.set(owner, { since: frame, start });
  tick();
}

/** `owner` left the view, was handed another photo or went away: its start doesn't come. */
export function forgetStart(owner: object) {
  waiting.delete(owner);
}
