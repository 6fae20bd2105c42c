// The XMP menu beside "Save Files": sidecars written for the shown photos read back in exiftool
// as our labels, another program's content in them kept, and imported into a copy of the folder
// without its tag file they give back the same labels.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { makePhotoFolder, makeTempDir, removeHome, startApp } from './harness.mjs';
import { buttonLabelled, chooseMenuRow, openFolder, readTagFile, waitFor, waitForNotification, waitForTagFile } from './page.mjs';

const LABELS = {
  files: [
    { name: 'a.jpg', tags: ['harbour', 'sea & sun'], emoji: 128077, color: 'f44336' },
    { name: 'b.png', tags: ['sea & sun'], color: '4caf50' },
    { name: 'c.jpg', tags: ['night'], color: 'cddc39' },
  ],
};

// darktable's edit history in c.jpg's sidecar, written before Pixlore's.
const DARKTABLE = `<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="XMP Core 4.4.0-Exiv2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:darktable="http://darktable.sf.net/"
   xmp:Rating="2"
   darktable:history_end="1">
   <darktable:history>
    <rdf:Seq>
     <rdf:li
      darktable:num="0"
      darktable:operation="exposure"
      darktable:params="0000000000000000d0cc4c3d0000803f"/>
    </rdf:Seq>
   </darktable:history>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
`;

let folder;
let copy;
let app;

before(async () => {
  folder = await makePhotoFolder({ 'a.jpg': { color: 'red' }, 'b.png': { color: 'green' }, 'c.jpg': { color: 'navy' } });
  writeFileSync(path.join(folder, '.pixlore'), JSON.stringify(LABELS));
  writeFileSync(path.join(folder, 'c.jpg.xmp'), DARKTABLE);
  app = await startApp({ args: [folder] });
  await app.waitForPage();
});

after(async () => {
  await app?.stop();
  if (app) removeHome(app.home);
  for (const dir of [folder, copy]) if (dir) rmSync(dir, { recursive: true, force: true });
});

function exiftool(...args) {
  return JSON.parse(execFileSync('exiftool', ['-q', '-json', '-G1', '-struct', ...args], { encoding: 'utf8' }));
}

async function chooseXmpAction(label) {
  await app.driver.findElement(buttonLabelled('XMP')).click();
  await waitFor(app, 'return document.querySelector(".q-menu") !== null', 'the XMP menu');
  await chooseMenuRow(app, label);
}

const byName = (document) => Object.fromEntries(document.files.map(({ name, ...labels }) => [name, labels]));

test('written sidecars read back in exiftool as our labels, and a copy without the tag file imports them', async () => {
  await waitFor(app, 'return document.querySelectorAll(".photo-tile").length === 3', 'the three tiles');
  const history = exiftool('-XMP-darktable:all', '-XMP-xmp:Rating', path.join(folder, 'c.jpg.xmp'));

  await chooseXmpAction('Write XMP sidecars');
  await waitForNotification(app, 'XMP sidecars: 3 written, 0 left alone');

  const read = exiftool('-XMP:Subject', '-XMP:Label', ...LABELS.files.map(({ name }) => path.join(folder, `${name}.xmp`)));
  assert.deepEqual(
    read.map(({ SourceFile, ...tags }) => [path.basename(SourceFile), tags]),
    [
      ['a.jpg.xmp', { 'XMP-dc:Subject': ['harbour', 'sea & sun'], 'XMP-xmp:Label': 'Red' }],
      ['b.png.xmp', { 'XMP-dc:Subject': ['sea & sun'], 'XMP-xmp:Label': 'Green' }],
      ['c.jpg.xmp', { 'XMP-dc:Subject': ['night'], 'XMP-xmp:Label': 'Lime' }],
    ],
  );
  assert.deepEqual(exiftool('-XMP-darktable:all', '-XMP-xmp:Rating', path.join(folder, 'c.jpg.xmp')), history);
  assert.ok(readFileSync(path.join(folder, 'c.jpg.xmp'), 'utf8').includes(DARKTABLE.slice(DARKTABLE.indexOf('   <darktable:history>'), DARKTABLE.indexOf('\n  </rdf:Description>'))));

  // The same photos and sidecars elsewhere, without the tag file.
  copy = makeTempDir('pixlore-copy-');
  for (const name of readdirSync(folder)) if (name !== '.pixlore') copyFileSync(path.join(folder, name), path.join(copy, name));
  await openFolder(app, copy, 3);
  // Opened over a folder with photos, the copy may already hold a tag file: without labels.
  assert.deepEqual(readTagFile(copy)?.files ?? [], []);
  await chooseXmpAction('Import XMP sidecars');
  await waitForNotification(app, 'XMP sidecars: 3 sidecars read, 3 photos labelled (4 tags, 3 colours, 1 emoji added)');
  const imported = await waitForTagFile(copy, (document) => document?.files?.length === 3, 'labels for the three photos');
  assert.deepEqual(byName(imported), byName(LABELS));
});
