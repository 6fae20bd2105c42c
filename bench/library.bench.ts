// Opening a large folder and writing a large tag file.
// Run: npx vitest bench --run --config bench/vitest.config.ts
import { afterAll, bench, describe } from 'vitest';
import { nextTick } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import { installHost, type HostBackend } from 'library/host';
import { usePhotosStore } from 'library/store';
import { collectTags, mergeTagFile, serializeTagFile } from 'library/tagFileText';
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
const tagText = tagFileText();
const document = JSON.parse(tagText);
// A host that answers at once with what it was given, so only the library's own work is timed.
const listing = await host.listFolder(DIR);
const instantHost: HostBackend = Object.assign(new FakeHost(), {
  listFolder: async () => listing,
  readText: async () => tagText,
  writeText: async () => {},
});

let current: ReturnType<typeof usePhotosStore> | undefined;
let clickStore: ReturnType<typeof usePhotosStore> | undefined;

// One store at a time: a disposed store lets its 10,000 photos go.
function freshStore() {
  current?.$dispose();
  setActivePinia(createPinia());
  current = usePhotosStore();
  return current;
}

// The machine running this may be shared: besides vitest's wall-clock table, print the CPU time
// this process spent per run (median), which waiting for a busy CPU does not inflate.
const cpuFigures: [string, () => unknown][] = [];

function measured(name: string, fn: () => unknown): void {
  cpuFigures.push([name, fn]);
  bench(name, async () => {
    await fn();
  });
}

afterAll(async () => {
  const rows: Record<string, { 'CPU ms (median)': number; 'wall ms (median)': number }> = {};
  for (const [name, fn] of cpuFigures) {
    const cpu: number[] = [];
    const wall: number[] = [];
    for (let run = 0; run < 15; run++) {
      const startCpu = process.cpuUsage();
      const startWall = performance.now();
      await fn();
      wall.push(performance.now() - startWall);
      const used = process.cpuUsage(startCpu);
      cpu.push((used.user + used.system) / 1000);
    }
    const median = (values: number[]) => Number(values.sort((a, b) => a - b)[values.length >> 1].toFixed(2));
    rows[name] = { 'CPU ms (median)': median(cpu), 'wall ms (median)': median(wall) };
  }
  console.table(rows);
}, 600_000);

describe(`open a folder of ${PHOTOS} photos + ${OTHERS} other entries with a ${PHOTOS}-entry tag file`, () => {
  measured('merge: photos from the listing, tag-file labels, known tags', () => {
    const photos = photoNames().map((name) => new Photo(`${DIR}/${name}`, name));
    mergeTagFile(DIR, photos, document);
    collectTags(photos);
  });

  measured('parse the tag file text (part of reading it)', () => {
    JSON.parse(tagText);
  });

  measured('loadPhotos with answers at hand (parse + merge + state update + watchers\' flush)', async () => {
    const previous = installHost(instantHost);
    await freshStore().loadPhotos(DIR);
    await nextTick();
    installHost(previous);
  });

  measured('loadPhotos against the in-memory host (its listing and UTF-8 decoding included)', async () => {
    await freshStore().loadPhotos(DIR);
    await nextTick();
  });
});

describe(`automatic save in a folder of ${PHOTOS} labelled photos`, () => {
  const photos = labelledPhotos();
  measured('serializeTagFile of 10,000 labelled photos', () => {
    serializeTagFile(photos);
  });

  measured('one selection click: watcher flush and tag-file text', async () => {
    if (!clickStore || clickStore !== current) {
      clickStore = freshStore();
      await clickStore.loadPhotos(DIR);
      await nextTick();
    }
    const photo = clickStore.state.photos[7];
    photo.selected = !photo.selected;
    await nextTick();
  });
});
