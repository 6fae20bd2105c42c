// Sidecar texts: what they say, and our labels merged into them without losing anything else.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { colorLabelName, colorOfLabel, mergeSidecar, readSidecar, type SidecarLabels } from 'library/xmpSidecar';

// darktable writes its edit history and every property as a multi-line attribute list.
const DARKTABLE_HISTORY = `   <darktable:history>
    <rdf:Seq>
     <rdf:li
      darktable:num="0"
      darktable:operation="exposure"
      darktable:enabled="1"
      darktable:params="0000000000000000d0cc4c3d0000803f"
      darktable:multi_name=""/>
     <rdf:li
      darktable:num="1"
      darktable:operation="colorbalancergb"
      darktable:enabled='1'
      darktable:params="gz08eJxjYGBgYAFiCQYYcAAAhQAD"/>
    </rdf:Seq>
   </darktable:history>`;

const DARKTABLE = `<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:darktable="http://darktable.sf.net/"
   xmp:Rating="1"
   xmpMM:DerivedFrom="IMG_0001.jpg"
   darktable:xmp_version="5"
   darktable:history_end="2">
   <dc:subject>
    <rdf:Bag>
     <rdf:li>darktable|format|jpg</rdf:li>
     <rdf:li>beach &amp; sea</rdf:li>
    </rdf:Bag>
   </dc:subject>
${DARKTABLE_HISTORY}
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
`;

// digiKam (through Exiv2) keeps its colour label in its own namespace, beside xmp:Label.
const DIGIKAM = `<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:digiKam="http://www.digikam.org/ns/1.0/"
   xmp:Label="Purple"
   digiKam:ColorLabel="6">
   <digiKam:TagsList>
    <rdf:Seq>
     <rdf:li>Places/Harbour</rdf:li>
    </rdf:Seq>
   </digiKam:TagsList>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>`;

// exiftool writes one property per element, single quotes, and its own toolkit note.
const EXIFTOOL = `<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?>
<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>
<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>

 <rdf:Description rdf:about=''
  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>
  <xmp:Label>green</xmp:Label>
 </rdf:Description>
</rdf:RDF>
</x:xmpmeta>
<?xpacket end='w'?>`;

const labels = (tags: string[], label: string | null = null, emoji: number | null = null): SidecarLabels => ({ tags, label, emoji });

function merged(existing: string | null, wanted: SidecarLabels): string {
  const result = mergeSidecar(existing, wanted);
  if ('reason' in result) throw new Error(result.reason);
  return result.text;
}

function read(text: string) {
  const reading = readSidecar(text);
  if ('reason' in reading) throw new Error(reading.reason);
  return reading;
}

describe('reading a sidecar', () => {
  it.each<[string, string, ReturnType<typeof read>]>([
    ['darktable: keywords, entities decoded', DARKTABLE, { keywords: ['darktable|format|jpg', 'beach & sea'], label: null, emoji: null }],
    ['digiKam: the label as an attribute', DIGIKAM, { keywords: [], label: 'Purple', emoji: null }],
    ['exiftool: the label as an element', EXIFTOOL, { keywords: [], label: 'green', emoji: null }],
    [
      'a sequence, an item with a qualifier, an empty item, another prefix',
      `<x:xmpmeta xmlns:x="adobe:ns:meta/"><r:RDF xmlns:r="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><r:Description xmlns:d="http://purl.org/dc/elements/1.1/" xmlns:p="http://ns.pixlore.org/xmp/1.0/" p:Emoji="128077"><d:subject><r:Seq><r:li>one</r:li><r:li></r:li><r:li><r:value>two</r:value><x:q xmlns:x="urn:q">q</x:q></r:li></r:Seq></d:subject></r:Description></r:RDF></x:xmpmeta>`,
      { keywords: ['one', 'two'], label: null, emoji: 128077 },
    ],
    ['rdf:RDF at the top, no properties', `<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/>`, { keywords: [], label: null, emoji: null }],
  ])('%s', (_, text, expected) => {
    expect(read(text)).toEqual(expected);
  });

  it.each<[string, string, RegExp]>([
    ['cut short', DARKTABLE.slice(0, 400), /not well-formed XML/],
    ['not XML at all', 'Label=Red', /not well-formed XML/],
    ['empty', '', /not well-formed XML/],
    ['another kind of XML', '<html><body/></html>', /not XMP/],
    ['a document type', '<!DOCTYPE x:xmpmeta><x:xmpmeta xmlns:x="adobe:ns:meta/"/>', /document type/],
    ['an entity it does not define', '<!DOCTYPE a [<!ENTITY e "x">]><a>&e;</a>', /not well-formed|document type/],
  ])('refuses a text %s, saying why', (_, text, reason) => {
    const reading = readSidecar(text);
    expect('reason' in reading && reading.reason).toMatch(reason);
    expect(mergeSidecar(text, labels(['a'], 'Red'))).toEqual({ reason: expect.stringMatching(reason) });
  });

  it('reads a sidecar nested too deeply to merge, and refuses to merge into it', () => {
    const depth = 50_000;
    const text = `<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description>${'<a>'.repeat(depth)}${'</a>'.repeat(depth)}</rdf:Description></rdf:RDF></x:xmpmeta>`;
    expect(readSidecar(text)).toEqual({ keywords: [], label: null, emoji: null });
    expect(mergeSidecar(text, labels(['a']))).toEqual({ reason: 'its elements are nested too deeply' });
  }, 30000);

  it('names our five colours in palette order, and finds them in any case', () => {
    expect(['f44336', 'ff9800', 'ffeb3b', 'cddc39', '4caf50', '123456', null].map(colorLabelName)).toEqual(['Red', 'Orange', 'Yellow', 'Lime', 'Green', null, null]);
    expect(['red', ' GREEN ', 'Lime', 'Purple', 'Blue', 'Select', ''].map(colorOfLabel)).toEqual(['f44336', '4caf50', 'cddc39', null, null, null, null]);
  });
});

describe('merging our labels into a sidecar', () => {
  it.each<[string, string | null, SidecarLabels, ReturnType<typeof read>]>([
    ['a new sidecar', null, labels(['a', 'b & <c>'], 'Red', 128077), { keywords: ['a', 'b & <c>'], label: 'Red', emoji: 128077 }],
    ['a new sidecar without labels', null, labels([]), { keywords: [], label: null, emoji: null }],
    ['darktable: its keywords stay, ours follow', DARKTABLE, labels(['sea', 'beach & sea'], 'Lime'), { keywords: ['darktable|format|jpg', 'beach & sea', 'sea'], label: 'Lime', emoji: null }],
    ['digiKam: our colour replaces its label', DIGIKAM, labels(['x'], 'Orange'), { keywords: ['x'], label: 'Orange', emoji: null }],
    ['digiKam: its label stays while we have none', DIGIKAM, labels(['x']), { keywords: ['x'], label: 'Purple', emoji: null }],
    ['exiftool: its label in another case, replaced', EXIFTOOL, labels([], 'Green', 128169), { keywords: [], label: 'Green', emoji: 128169 }],
  ])('%s', (_, existing, wanted, expected) => {
    expect(read(merged(existing, wanted))).toEqual(expected);
  });

  it('takes back what it wrote before and nothing else', () => {
    const first = merged(DARKTABLE, labels(['a', 'b'], 'Red', 128077));
    const second = merged(first, labels(['b', 'c']));
    expect(read(second)).toEqual({ keywords: ['darktable|format|jpg', 'beach & sea', 'b', 'c'], label: null, emoji: null });
    // Another program's label, set after our write, survives our next one without a colour.
    const relabelled = merged(merged(null, labels([], 'Red')).replace('<xmp:Label>Red</xmp:Label>', '<xmp:Label>Blue</xmp:Label>'), labels([]));
    expect(read(relabelled).label).toBe('Blue');
    expect(read(merged(null, labels([]))).label).toBeNull();
  });

  it('keeps the bytes of everything that is not ours', () => {
    for (const [existing, kept] of [
      [DARKTABLE, DARKTABLE_HISTORY],
      [DARKTABLE, DARKTABLE.slice(0, DARKTABLE.indexOf('   <dc:subject>'))],
      [DIGIKAM, DIGIKAM.slice(DIGIKAM.indexOf('   <digiKam:TagsList>'), DIGIKAM.indexOf('\n  </rdf:Description>'))],
      [EXIFTOOL, EXIFTOOL.slice(0, EXIFTOOL.indexOf('  <xmp:Label>'))],
    ]) {
      expect(merged(existing, labels(['new'], 'Yellow', 128076))).toContain(kept);
    }
    // digiKam's start tag held the label we changed: it is written anew, its other attributes kept.
    expect(merged(DIGIKAM, labels([], 'Red'))).toMatch(/<rdf:Description rdf:about="" xmlns:xmp="http:\/\/ns.adobe.com\/xap\/1.0\/" xmlns:digiKam="http:\/\/www.digikam.org\/ns\/1.0\/" digiKam:ColorLabel="6">/);
  });

  it('leaves a sidecar as it is when it already holds our labels', () => {
    const wanted = labels(['a'], 'Red', 128077);
    for (const existing of [null, DARKTABLE, DIGIKAM, EXIFTOOL, DARKTABLE.replace(/\n/g, '\r\n')]) {
      const once = merged(existing, wanted);
      expect(mergeSidecar(once, wanted)).toEqual({ text: once, changed: false });
    }
    const unlabelled = DARKTABLE.replace(/ *<dc:subject>[^]*<\/dc:subject>\n/, '');
    expect(mergeSidecar(unlabelled, labels([]))).toEqual({ text: unlabelled, changed: false });
  });

  it('keeps a byte-order mark and Windows line ends', () => {
    const text = merged(`\ufeff${DARKTABLE.replace(/\n/g, '\r\n')}`, labels(['a']));
    expect(text.startsWith('\ufeff<?xml')).toBe(true);
    expect(text).toContain(DARKTABLE_HISTORY.replace(/\n/g, '\r\n'));
    expect(read(text).keywords).toEqual(['darktable|format|jpg', 'beach & sea', 'a']);
  });
});

// The file as the other programs read it.
describe('what exiftool reads', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'pixlore-xmp-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  // exiftool's reading of each text, in one run (it takes a second to start).
  function exiftool(texts: string[], ...tags: string[]): Record<string, unknown>[] {
    const files = texts.map((text, i) => {
      const file = path.join(dir, `photo${i}.jpg.xmp`);
      writeFileSync(file, text);
      return file;
    });
    const found = JSON.parse(execFileSync('exiftool', ['-q', '-json', '-struct', '-G1', ...tags, ...files], { encoding: 'utf8' })) as Record<string, unknown>[];
    return found.map(({ SourceFile: _source, ...tags }) => tags);
  }

  it.each<[string, string | null, SidecarLabels, string[]]>([
    ['a new sidecar', null, labels(['a', 'b & <c>', 'été'], 'Red', 128077), ['a', 'b & <c>', 'été']],
    ['one tag, no colour', null, labels(['only']), ['only']],
    ['darktable', DARKTABLE, labels(['sea'], 'Green'), ['darktable|format|jpg', 'beach & sea', 'sea']],
    ['digiKam', DIGIKAM, labels(['x', 'y'], 'Yellow'), ['x', 'y']],
    ['exiftool', EXIFTOOL, labels(['z'], 'Lime'), ['z']],
  ])('%s: exactly the keywords and the colour, foreign properties as they were', (_, existing, wanted, keywords) => {
    const text = merged(existing, wanted);
    const foreign = ['-XMP-darktable:all', '-XMP-digiKam:all', '-XMP-xmp:Rating', '-XMP-xmpMM:all'];
    const [ours, after, before] = exiftool([text, text, existing ?? text], '-XMP:Subject', '-XMP:Label', ...foreign);
    expect([ours['XMP-dc:Subject']].flat().map(String)).toEqual(keywords);
    expect(ours['XMP-xmp:Label']).toBe(wanted.label ?? undefined);
    expect(Object.keys(ours).filter((tag) => /:(Subject|Label)$/.test(tag))).toEqual(['XMP-dc:Subject', ...(wanted.label ? ['XMP-xmp:Label'] : [])]);
    const without = ({ 'XMP-dc:Subject': _, 'XMP-xmp:Label': __, ...rest }: Record<string, unknown>) => rest;
    expect(without(after)).toEqual(without(before));
  }, 60000);
});
