// The loading behind a tile's picture: the host's thumbnails, asked for only while the tile is
// in view, what the host has at hand first (with the rest of the screen, in one batch) and the
// decoded one swapped in once it's ready.
import { computed, onBeforeUnmount, onMounted, ref, shallowRef, watch, type Ref } from 'vue';
import {
  filePicture,
  loadQuickPicture,
  loadThumbnail,
  pictureBox,
  pictureKind,
  thumbnailSize,
  type LoadedPicture,
} from 'library/thumbnails';
import { forgetStart, startInView } from 'views/tile/pictureStart';

interface TileWatcher {
  width(cssWidth: number): void;
  visible(inView: boolean): void;
}

// One observer of each kind for all tiles: a grid of hundreds stays cheap to lay out.
const watchers = new WeakMap<Element, TileWatcher>();
let sizes: ResizeObserver | null = null;
let views: IntersectionObserver | null = null;

function watchTile(element: Element, watcher: TileWatcher) {
  sizes ??= new ResizeObserver((entries) => {
    for (const entry of entries) watchers.get(entry.target)?.width(entry.contentRect.width);
  });
  views ??= new IntersectionObserver((entries) => {
    for (const entry of entries) watchers.get(entry.target)?.visible(entry.isIntersecting);
  });
  watchers.set(element, watcher);
  sizes.observe(element);
  views.observe(element);
}

function unwatchTile(element: Element) {
  watchers.delete(element);
  sizes?.unobserve(element);
  views?.unobserve(element);
}

export function useTilePicture(path: Ref<string>, probe: Ref<HTMLElement | null>) {
  const lower = shallowRef<LoadedPicture | null>(null); // shown until the upper one is ready
  const upper = shallowRef<LoadedPicture | null>(null);
  const lowerLoaded = ref(false);
  const upperShown = ref(false);
  // No picture can be had (the host refused or could not read it, or the web view could not draw
  // what came): the tile shows a placeholder, and the file is not handed to the web view either.
  const failed = ref(false);
  let size = 0;
  let upperSize = 0;
  let visible = false;
  let controller: AbortController | null = null;
  const self = {};
  const startLoad = () => startInView(self, () => void load());

  const photoSize = computed(() => upper.value?.photoSize ?? lower.value?.photoSize ?? null);
  const box = computed(() => (photoSize.value ? pictureBox(photoSize.value) : {}));
  const shows = computed(() =>
    upperShown.value ? 'full' : lowerLoaded.value ? 'quick' : failed.value && !lower.value ? 'failed' : 'none',
  );

  // Resolves once the lower picture is drawn (or there is none to draw), or the load is dropped.
  function lowerDrawn(signal: AbortSignal): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        stop();
        signal.removeEventListener('abort', done);
        // Its frame painted: a task posted from the frame's callback runs after the paint.
        requestAnimationFrame(() => setTimeout(resolve));
      };
      const stop = watch([lowerLoaded, lower], ([loaded, picture]) => void ((loaded || !picture) && done()));
      if (lowerLoaded.value || !lower.value || signal.aborted) done();
      else signal.addEventListener('abort', done, { once: true });
    });
  }

  async function load() {
    if (!visible || size === 0 || controller || failed.value) return;
    const kind = pictureKind(path.value);
    if (kind === 'file') {
      if (!lower.value) lower.value = filePicture(path.value);
      return;
    }
    const current = new AbortController();
    controller = current;
    const wanted = size;
    let ended = false;
    try {
      // A tile with nothing shown yet asks together with the rest of its screen: the host answers
      // what it has at hand (a picture it made before, a JPEG's embedded one) in one batch.
      if (!lower.value && !upper.value) {
        const quick = await loadQuickPicture(path.value, wanted, current.signal);
        if (quick.kind === 'refused') throw new Error(`thumbnail of ${path.value}: refused`);
        if (quick.kind === 'picture' && quick.stage === 2) {
          upper.value = quick.picture;
          upperShown.value = false;
          upperSize = wanted;
        } else if (quick.kind === 'picture') {
          lower.value = quick.picture;
        } else if (kind === 'jpeg') {
          // JPEGs show the picture their camera embedded first.
          lower.value = await loadThumbnail(path.value, wanted, 1, current.signal);
        }
        // The decode waits until the first picture is drawn: it would take the cores that draw it.
        await lowerDrawn(current.signal);
      }
      // Every kind then gets one decoded at the size shown.
      if (upperSize < wanted) {
        const decoded = await loadThumbnail(path.value, wanted, 2, current.signal);
        if (upper.value) {
          // A larger tile: the picture shown so far stays below the new one until it's ready.
          lower.value = upper.value;
          lowerLoaded.value = true;
        }
        upper.value = decoded;
        upperShown.value = false;
        upperSize = wanted;
      }
    } catch (error) {
      ended = true; // an abort included: the tile asks again when it's back in view
      if (!current.signal.aborted) {
        failed.value = true;
        console.warn(error);
      }
    } finally {
      if (controller === current) controller = null;
    }
    // The tile grew while this load ran (fewer columns, a dragged splitter): load at the new size.
    if (!ended && controller === null && size > upperSize) void load();
  }

  // A picture that can't be drawn (a folder named like a photo, bytes no decoder takes): the
  // tile shows a placeholder in its place.
  function onLowerError() {
    const embedded = lower.value?.thumbnail && pictureKind(path.value) === 'jpeg';
    lower.value = null;
    // The camera's embedded picture alone may be bad: the decoded one still comes.
    if (!embedded) failed.value = true;
  }

  function onUpperError() {
    upper.value = null;
    upperShown.value = false;
    failed.value = true;
    cancel();
  }

  function cancel() {
    controller?.abort();
    controller = null;
  }

  async function onUpperLoad(event: Event) {
    // Decoded before it shows, so it replaces the lower picture in one frame.
    await (event.target as HTMLImageElement).decode().catch(() => undefined);
    upperShown.value = true;
    lower.value = null;
  }

  onMounted(() => {
    if (!probe.value) return;
    watchTile(probe.value, {
      width(cssWidth) {
        const wanted = thumbnailSize(cssWidth, window.devicePixelRatio);
        if (wanted <= size) return;
        size = wanted;
        void load();
      },
      visible(inView) {
        visible = inView;
        // Out of view before its pictures came: the host drops what it hasn't started.
        if (visible) startLoad();
        else {
          forgetStart(self);
          cancel();
        }
      },
    });
  });

  function reset() {
    forgetStart(self); // a tile handed another photo waits for it to stay in view afresh
    cancel();
    lower.value = null;
    upper.value = null;
    lowerLoaded.value = false;
    upperShown.value = false;
    failed.value = false;
    upperSize = 0;
  }

  watch(path, () => {
    reset();
    if (visible) startLoad();
  });

  onBeforeUnmount(() => {
    if (probe.value) unwatchTile(probe.value);
    reset();
  });

    // A placeholder in place of a picture that can't be drawn; one drawn so far stays.
  const placeholder = computed(() => failed.value && !lower.value && !upperShown.value);

  return { lower, upper, lowerLoaded, upperShown, placeholder, box, shows, onUpperLoad, onLowerError, onUpperError };
}
