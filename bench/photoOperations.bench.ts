// Selection, navigation, labelling and filtering on a folder of 10,000 photos.
// Each figure is one batch: the operation and the flush after it, so the automatic save's walk
// and serialising of all photos count wherever the operation changed a photo.
// Run: npx vitest bench --run bench/photoOperations.bench.ts
import { bench, describe } from 'vitest';
import { nextTick } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import { installHost, writesSettled } from 'library/host';
import { usePhotosStore } from 'library/store';
import { FakeHost } from '../tests/page/fakeHost';

const COUNT = 10_000;
const DIR = '/bench';
const names = Array.from({ length: COUNT }, (_, i) => `IMG_${String(i).padStart(5, '0')}.jpg`);
const files = names.map((name, i) => ({
  name,
  tags: [`tag${i % 50}`],
  ...(i % 3 === 0 ? { color: 'f44336' } : {}),
  ...(i % 7 === 0 ? { emoji: 128077 } : {}),
}));
const host = new FakeHost().photoFolder(DIR, names);
host.file(`${DIR}/.pixlore`, JSON.stringify({ files }));
installHost(host);
setActivePinia(createPinia());
const store = usePhotosStore();
await store.loadPhotos(DIR);

describe(`${COUNT} photos`, () => {
  bench('toggleSelectOne (a plain click)', async () => {
    store.toggleSelectOne(names[COUNT / 2]);
    await nextTick();
  });
  bench('nextSelect from the middle', async () => {
    store.photoSelect(COUNT / 2, true);
    store.nextSelect();
    await nextTick();
  });
  bench('downSelect near the end', async () => {
    store.photoSelect(COUNT - 10, true);
    store.downSelect();
    await nextTick();
  });
  bench('selectAll after an exclusive select', async () => {
    store.photoSelect(0, true);
    store.selectAll();
    await nextTick();
  });
  bench('toggleTagPhotos on 10,000 selected photos', async () => {
    store.selectAll();
    store.toggleTagPhotos('bench');
    await nextTick();
  });
  bench('select every other photo, then toggleColorPhotos on those 5,000', async () => {
    store.photoSelect(0, true);
    for (let i = 2; i < COUNT; i += 2) store.photoSelect(i, false);
    await nextTick();
    store.toggleColorPhotos('4caf50');
    await nextTick();
  });
  bench('filteredPhotos after a filter change', async () => {
    store.addFilterColor('ff9800');
    void store.filteredPhotos.length;
    store.removeFilterColor('ff9800');
    void store.filteredPhotos.length;
    await nextTick();
  });

  // Undo and redo apply the same step the opposite way, so they alternate over one colour change
  // (made once, in the first run); each run is one of them, its flush and the tag file's write.
  let undoPrepared = false;
  let undone = false;
  bench('undo or redo (alternately) of a colour change on 5,000 photos, written', async () => {
    if (!undoPrepared) {
      store.photoSelect(0, true);
      for (let i = 2; i < COUNT; i += 2) store.photoSelect(i, false);
      store.toggleColorPhotos('ffeb3b');
      await nextTick();
      undoPrepared = true;
    }
    if (undone) store.redo();
    else store.undo();
    undone = !undone;
    await nextTick();
    await writesSettled();
  });
});
