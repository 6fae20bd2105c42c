// The XMP sidecars: one merge into another program's sidecar, and writing and importing the
// sidecars of a folder of 1,000 photos on an in-memory host (the library's share of the time).
// Run: npx vitest bench --run --config bench/vitest.config.ts bench/sidecars.bench.ts
import { bench, describe } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installHost } from 'library/host';
import { usePhotosStore } from 'library/store';
import { mergeSidecar } from 'library/xmpSidecar';
import { FakeHost } from '../tests/page/fakeHost';

const DIR = '/bench';
const PHOTOS = 1_000;
const COLORS = ['f44336', 'ff9800', 'ffeb3b', 'cddc39', '4caf50'];

// A darktable sidecar with a history of 60 steps and ten keywords: about 12 KB.
function darktableSidecar(): string {
  const steps = Array.from(
    { length: 60 },
    (_, i) => `     <rdf:li
      darktable:num="${i}"
      darktable:operation="exposure"
      darktable:enabled="1"
      darktable:params="${'0'.repeat(96)}"/>`,
  ).join('\n');
  const keywords = Array.from({ length: 10 }, (_, i) => `     <rdf:li>keyword ${i}</rdf:li>`).join('\n');
  return `<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:darktable="http://darktable.sf.net/"
   darktable:history_end="60">
   <dc:subject>
    <rdf:Bag>
${keywords}
    </rdf:Bag>
   </dc:subject>
   <darktable:history>
    <rdf:Seq>
${steps}
    </rdf:Seq>
   </darktable:history>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
`;
}

const SIDECAR = darktableSidecar();
const LABELS = { tags: ['sea', 'sun'], label: 'Red', emoji: 128077 };

function labelledFolder(): FakeHost {
  const host = new FakeHost().folder(DIR);
  const files = [];
  for (let i = 0; i < PHOTOS; i++) {
    const name = `IMG_${String(i).padStart(5, '0')}.jpg`;
    host.file(`${DIR}/${name}`, '');
    if (i % 2 === 0) host.file(`${DIR}/${name}.xmp`, SIDECAR);
    files.push({ name, tags: [`tag ${i % 50}`], color: COLORS[i % 5] });
  }
  host.file(`${DIR}/.pixlore`, JSON.stringify({ files }));
  return host;
}

async function openedStore() {
  installHost(labelledFolder());
  setActivePinia(createPinia());
  const store = usePhotosStore();
  await store.loadPhotos(DIR);
  return store;
}

describe('one sidecar', () => {
  bench(`merge into a darktable sidecar of ${SIDECAR.length.toLocaleString('en-US')} characters`, () => {
    mergeSidecar(SIDECAR, LABELS);
  });
  bench('a new sidecar', () => {
    mergeSidecar(null, LABELS);
  });
});

describe(`${PHOTOS.toLocaleString('en-US')} photos, half with a darktable sidecar`, () => {
  bench('write every sidecar', async () => {
    const store = await openedStore();
    await store.writeSidecars();
  }, { iterations: 3, warmupIterations: 1 });
  bench('import every sidecar', async () => {
    const store = await openedStore();
    await store.importSidecars();
  }, { iterations: 3, warmupIterations: 1 });
});
