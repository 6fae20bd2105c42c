// Selection, navigation, labelling and filtering on a folder of 10,000 photos.
// Each figure includes the batch's flush, so the automatic save's walk and serialising of all
// photos (written to the in-memory host) count wherever an operation changed a photo.
// Run: npx vitest bench --run bench/photoOperations.bench.ts
import { bench, describe } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installHost } from 'library/host';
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
  bench('toggleSelectOne (a plain click)', () => {
    store.toggleSelectOne(names[COUNT / 2]);
  });
  bench('nextSelect from the middle', () => {
    store.photoSelect(COUNT / 2, true);
    store.nextSelect();
  });
  bench('downSelect near the end', () => {
    store.photoSelect(COUNT - 10, true);
    store.downSelect();
  });
  bench('selectAll', () => {
    store.selectAll();
  });
  bench('toggleTagPhotos on 10,000 selected photos', () => {
    store.selectAll();
    store.toggleTagPhotos('bench');
  });
  bench('filteredPhotos after a filter change', () => {
    store.addFilterColor('ff9800');
    void store.filteredPhotos.length;
    store.removeFilterColor('ff9800');
    void store.filteredPhotos.length;
  });
});
