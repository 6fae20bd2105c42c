// The sidecar actions on a folder: which files they read and write, in which order, and what
// the library holds afterwards.
import { describe, expect, it } from 'vitest';
import { writeText } from 'library/host';
import { readSidecar } from 'library/xmpSidecar';
import { openLibrary } from './libraryFixture';
import { settle } from './fakeHost';

const DIR = '/pics';
const RED = 'f44336';
const GREEN = '4caf50';
const THUMBS_UP = 128077;

// A sidecar of another program holding these keywords and this label.
function sidecar(keywords: string[], label?: string): string {
  const items = keywords.map((k) => `<rdf:li>${k}</rdf:li>`).join('');
  return `<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmlns:other="urn:other"${label ? ` xmp:Label="${label}"` : ''} other:Rating="4">
   <dc:subject><rdf:Bag>${items}</rdf:Bag></dc:subject>
  </rdf:Description></rdf:RDF></x:xmpmeta>`;
}

function reading(text: string | undefined) {
  const result = readSidecar(text ?? '');
  return 'reason' in result ? result.reason : result;
}

describe('writing sidecars', () => {
  it('writes each shown photo its own, merged into the one there, and leaves a broken one alone', async () => {
    const { host, store } = await openLibrary(DIR, ['a.jpg', 'b.png', 'c.jpg', 'd.jpg', 'hidden.jpg'], JSON.stringify({
      files: [
        { name: 'a.jpg', tags: ['sea', 'sun'], emoji: THUMBS_UP, color: RED },
        { name: 'b.png', tags: ['sea'] },
        { name: 'c.jpg', tags: ['sea'] },
        { name: 'd.jpg', tags: ['sea'], color: GREEN },
      ],
    }));
    host.file(`${DIR}/c.jpg.xmp`, '<x:xmpmeta');
    host.file(`${DIR}/d.jpg.XMP`, sidecar(['theirs'], 'Purple'));
    host.file(`${DIR}/hidden.xmp`, sidecar(['untouched']));
    store.addFilterTag('sea');

    const report = await store.writeSidecars();

    expect(report).toEqual({ written: 3, unchanged: 0, leftAlone: [{ name: 'c.jpg.xmp', reason: expect.stringMatching(/not well-formed XML/) }] });
    expect(reading(host.text(`${DIR}/a.jpg.xmp`))).toEqual({ keywords: ['sea', 'sun'], label: 'Red', emoji: THUMBS_UP });
    expect(reading(host.text(`${DIR}/b.png.xmp`))).toEqual({ keywords: ['sea'], label: null, emoji: null });
    expect(reading(host.text(`${DIR}/d.jpg.XMP`))).toEqual({ keywords: ['theirs', 'sea'], label: 'Green', emoji: null });
    expect(host.text(`${DIR}/d.jpg.XMP`)).toContain('other:Rating="4"');
    expect(host.text(`${DIR}/c.jpg.xmp`)).toBe('<x:xmpmeta');
    expect([...host.nodes.keys()].filter((path) => /\.xmp$/i.test(path)).sort()).toEqual(
      [`${DIR}/a.jpg.xmp`, `${DIR}/b.png.xmp`, `${DIR}/c.jpg.xmp`, `${DIR}/d.jpg.XMP`, `${DIR}/hidden.xmp`],
    );

    // Written again unchanged: nothing to write.
    const writes = host.callsOf('writeText').length;
    expect(await store.writeSidecars()).toEqual({ written: 0, unchanged: 3, leftAlone: [expect.objectContaining({ name: 'c.jpg.xmp' })] });
    expect(host.callsOf('writeText')).toHaveLength(writes);
  });

  it('reads the sidecar after every earlier write to it, and reports one that fails', async () => {
    const { host, store } = await openLibrary(DIR, ['a.jpg', 'b.jpg', 'a.jpg.xmp'], '{"files":[{"name":"a.jpg","tags":["ours"]}]}');
    host.holdWrites = true;
    const earlier = writeText(`${DIR}/a.jpg.xmp`, sidecar(['written just before']));
    host.fail('writeText', { path: `${DIR}/b.jpg.xmp`, message: 'writeText failed: disk full' });
    const written = store.writeSidecars();
    await settle();
    expect(host.held.map((write) => write.path)).toEqual([`${DIR}/a.jpg.xmp`]);
    host.held[0].complete();
    await earlier;
    await settle();
    host.held[0].complete();
    expect(await written).toEqual({ written: 1, unchanged: 0, leftAlone: [{ name: 'b.jpg.xmp', reason: `writeText failed: disk full: ${DIR}/b.jpg.xmp` }] });
    expect(reading(host.text(`${DIR}/a.jpg.xmp`))).toMatchObject({ keywords: ['written just before', 'ours'] });
  });
});

describe('importing sidecars', () => {
  it('adds keywords, our colours in any case and our emoji, in one batch, never taking a label away', async () => {
    const { host, store, writes } = await openLibrary(
      DIR,
      ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg', 'e.jpg', 'f.jpg', 'g.jpg', 'hidden.jpg'],
      JSON.stringify({ files: [{ name: 'd.jpg', tags: ['kept'], color: RED }, { name: 'hidden.jpg', tags: ['x'] }] }),
    );
    const sidecars: Record<string, string> = {
      // name.ext.xmp and basename.xmp alike
      'a.jpg.xmp': sidecar(['sea', 'Sun'], 'red'),
      'b.xmp': sidecar(['sea'], ' GREEN '),
      'c.jpg.XMP': sidecar([], 'Purple'),
      'd.jpg.xmp': sidecar(['sea'], 'Orange'),
      'e.jpg.xmp': '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF',
      'f.jpg.xmp': sidecar(['one'], 'Blue'),
      'f.xmp': sidecar(['two'], 'Lime'),
      'g.jpg.xmp': `<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:pixlore="http://ns.pixlore.org/xmp/1.0/" pixlore:Emoji="${THUMBS_UP}"/></rdf:RDF></x:xmpmeta>`,
      'hidden.jpg.xmp': sidecar(['not shown'], 'Red'),
    };
    for (const [name, text] of Object.entries(sidecars)) host.file(`${DIR}/${name}`, text);
    store.showUntagged();
    store.addFilterTag('kept');

    const report = await store.importSidecars();
    await settle();

    expect(report).toEqual({
      read: 7,
      photos: 5,
      tags: 6,
      colors: 2,
      emojis: 1,
      unmatched: new Map([['Purple', 1], ['Blue', 1]]),
      keptColor: 1,
      leftAlone: [{ name: 'e.jpg.xmp', reason: expect.stringMatching(/not well-formed XML/) }],
    });
    const labels = Object.fromEntries(store.state.photos.map(({ name, tags, color, emoji }) => [name, { tags, color, emoji }]));
    expect(labels).toEqual({
      'a.jpg': { tags: ['Sun', 'sea'], color: RED, emoji: undefined },
      'b.jpg': { tags: ['sea'], color: GREEN, emoji: undefined },
      'c.jpg': { tags: [], color: undefined, emoji: undefined },
      'd.jpg': { tags: ['kept', 'sea'], color: RED, emoji: undefined },
      'e.jpg': { tags: [], color: undefined, emoji: undefined },
      'f.jpg': { tags: ['one', 'two'], color: undefined, emoji: undefined },
      'g.jpg': { tags: [], color: undefined, emoji: THUMBS_UP },
      'hidden.jpg': { tags: ['x'], color: undefined, emoji: undefined },
    });
    expect(store.state.tags).toEqual(expect.arrayContaining(['sea', 'Sun', 'one', 'two']));
    expect(writes()).toHaveLength(1);
    // One step back undoes the whole import.
    store.undo();
    expect(store.state.photos.map((photo) => photo.tags)).toEqual([[], [], [], ['kept'], [], [], [], ['x']]);
  });

  it('gives back what it wrote, in a folder without its tag file', async () => {
    const labelled = await openLibrary(DIR, ['a.jpg', 'b.png', 'c.gif'], JSON.stringify({
      files: [
        { name: 'a.jpg', tags: ['sea', 'sun & sand'], emoji: THUMBS_UP, color: RED },
        { name: 'b.png', tags: [], color: GREEN },
      ],
    }));
    await labelled.store.writeSidecars();
    const copy = await openLibrary(DIR, []);
    for (const [path, node] of labelled.host.nodes) if (path.endsWith('.xmp') || /\.(jpg|png|gif)$/.test(path)) copy.host.nodes.set(path, node);
    await copy.store.loadPhotos(DIR);
    await copy.store.importSidecars();
    const labelsOf = (photos: typeof copy.store.state.photos) => photos.map(({ name, tags, color, emoji }) => ({ name, tags, color: color ?? null, emoji: emoji ?? null }));
    expect(labelsOf(copy.store.state.photos)).toEqual(labelsOf(labelled.store.state.photos));
  });
});
