import { describe, expect, it } from 'vitest';
import type { ImportReport } from 'library/sidecars';
import { hasTrouble, importMessage, writeMessage } from 'views/photos/sidecarMessages';

const problem = (name: string) => ({ name, reason: 'it is not XMP (no x:xmpmeta holding rdf:RDF)' });

describe('sidecar notifications', () => {
  it.each([
    [{ written: 1200, unchanged: 0, leftAlone: [] }, 'XMP sidecars: 1,200 written, 0 left alone', false],
    [{ written: 2, unchanged: 3, leftAlone: [problem('a.jpg.xmp')] }, 'XMP sidecars: 2 written, 3 already up to date, 1 left alone: a.jpg.xmp (it is not XMP (no x:xmpmeta holding rdf:RDF))', true],
    [{ written: 0, unchanged: 0, leftAlone: ['a', 'b', 'c', 'd', 'e'].map(problem) }, /5 left alone: a \(.*\), b \(.*\), c \(.*\) and 2 more$/, true],
    [{ written: 0, unchanged: 0, leftAlone: [problem('caf\udce9.jpg.xmp')] }, /1 left alone: caf\ufffd\.jpg\.xmp \(/, true],
  ])('writing: %o', (report, message, trouble) => {
    expect(writeMessage(report)).toMatch(message);
    expect(hasTrouble(report)).toBe(trouble);
  });

  const nothing: ImportReport = { read: 0, photos: 0, tags: 0, colors: 0, emojis: 0, unmatched: new Map(), keptColor: 0, leftAlone: [] };
  it.each<[Partial<ImportReport>, string, boolean]>([
    [{}, 'XMP sidecars: 0 sidecars read, 0 photos labelled', false],
    [{ read: 3, photos: 2, tags: 4, colors: 1 }, 'XMP sidecars: 3 sidecars read, 2 photos labelled (4 tags, 1 colour added)', false],
    [
      { read: 1, photos: 1, emojis: 1, unmatched: new Map([['Purple', 2], ['Blue', 1]]), keptColor: 1, leftAlone: [problem('b.xmp')] },
      'XMP sidecars: 1 sidecar read, 1 photo labelled (1 emoji added); no matching colour for Purple on 2 photos, Blue on 1 photo; 1 photo kept its own colour; 1 sidecar left alone: b.xmp (it is not XMP (no x:xmpmeta holding rdf:RDF))',
      true,
    ],
  ])('importing: %o', (report, message, trouble) => {
    expect(importMessage({ ...nothing, ...report })).toBe(message);
    expect(hasTrouble({ ...nothing, ...report })).toBe(trouble);
  });
});
