// Opening a large folder and writing a large tag file.
// Run: npx vitest bench --run --config bench/vitest.config.ts
import { bench, describe } from 'vitest';
import { nextTick } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import { installHost } from 'library/host';
import { usePhotosStore } from 'library/store';
import { collectTags, mergeTagFile, serializeTagFile } from 'library/tagFile';
import { Photo } from 'library/types';
import { FakeHost } from '../tests/page/fakeHost';

const DIR = '/bench';
const PHOTOS = 10_000;
const OTHERS = 2_000;
const COLORS = ['f44336', 'ff9800', 'ffeb3b', 'cddc39', '4caf50'];

function photoNames(): string[] {
  return Array.from({ length: PHOTOS }, (_, i) => `IMG_${String(i).padStart(5, '0')}.jpg`);
}

function tagFileText(): string {
  // Entries in reverse order, so each photo's entry sits far from its place in the listing.
  const files = photoNames()
    .reverse()
    .map((name, i) => ({ name, tags: [`tag ${i % 500}`, `own ${i}`], emoji: 128077, color: COLORS[i % 5] }));
  return JSON.stringify({ files });
}

function largeFolder(): FakeHost {
  const host = new FakeHost();
  host.folder(DIR);
  const names = photoNames();
  for (let i = 0; i < PHOTOS; i++) {
    host.file(`${DIR}/${names[i]}`, '');
    if (i % 5 === 0) host.file(`${DIR}/notes ${i}.txt`, '');
  }
  host.file(`${DIR}/.pixlore`, tagFileText());
  return host;
}

function labelledPhotos(): Photo[] {
  return photoNames().map((name, i) => {
    const photo = new Photo(`${DIR}/${name}`, name);
    photo.tags = [`tag ${i % 500}`, 'sea/sky', 'Straße'];
    photo.emoji = 128077;
    photo.color = COLORS[i % 5];
    return photo;
  });
}

const host = largeFolder();
// Saves are measured by their text, not by the fake disk.
host.writeText = async () => {};
installHost(host);
const document = JSON.parse(tagFileText());

let current: ReturnType<typeof usePhotosStore> | undefined;

// One store at a time: a disposed store lets its 10,000 photos go.
function freshStore() {
  current?.$dispose();
  setActivePinia(createPinia());
  current = usePhotosStore();
  return current;
}

describe(`open a folder of ${PHOTOS} photos + ${OTHERS} other entries with a ${PHOTOS}-entry tag file`, () => {
  bench('merge: photos from the listing, tag-file labels, known tags', () => {
    const photos = photoNames().map((name) => new Photo(`${DIR}/${name}`, name));
    mergeTagFile(DIR, photos, document);
    collectTags(photos);
  });

  bench('merge + state update: one batch putting the photos in place, with the watchers\' flush', async () => {
    const store = freshStore();
    const photos = photoNames().map((name) => new Photo(`${DIR}/${name}`, name));
    mergeTagFile(DIR, photos, document);
    store.reset();
    store.state.dir = DIR;
    store.state.photos = photos;
    await nextTick();
  });

  bench('whole loadPhotos against the in-memory host (listing, read, parse, merge, state update)', async () => {
    await freshStore().loadPhotos(DIR);
    await nextTick();
  });
});

describe(`automatic save in a folder of ${PHOTOS} labelled photos`, () => {
  const photos = labelledPhotos();
  bench('serializeTagFile', () => {
    serializeTagFile(photos);
  });

  const store = freshStore();
  bench(
    'one selection click: watcher flush and tag-file text',
    async () => {
      const photo = store.state.photos[7];
      photo.selected = !photo.selected;
      await nextTick();
    },
    {
      setup: async () => {
        await store.loadPhotos(DIR);
        await nextTick();
      },
    },
  );
});
