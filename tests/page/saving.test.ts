import { describe, expect, it } from 'vitest';
import { SavePhotosError, savePhotosTo } from 'library/saving';
import { writesSettled } from 'library/host';
import { batch, namesOf, openLibrary, selectedNames } from './libraryFixture';
import { settle } from './fakeHost';

const DIR = '/photos';
const TARGET = '/backup';
const FIVE = ['1.jpg', '2.jpg', '3.jpg', '4.jpg', '5.jpg'];
// 2 and 4 are red, 5 carries a tag, 1 and 3 are unlabelled.
const TAG_FILE = JSON.stringify({
  files: [
    { name: '2.jpg', tags: [], color: 'f44336' },
    { name: '4.jpg', tags: [], color: 'f44336' },
    { name: '5.jpg', tags: ['sea'] },
  ],
});

async function library() {
  const opened = await openLibrary(DIR, FIVE, TAG_FILE);
  for (const name of FIVE) opened.host.file(`${DIR}/${name}`, `bytes of ${name}`);
  opened.host.folder(TARGET);
  return opened;
}

function copiedNames(host: { callsOf(command: 'copyFileTo'): unknown[][] }): string[] {
  return host.callsOf('copyFileTo').map(([, target]) => String(target).slice(TARGET.length + 1));
}

describe('savePhotosTo', () => {
  it('copies from the last photo to the first, one at a time, then writes the tag file in the given order', async () => {
    const { host, store } = await library();
    let running = 0;
    let most = 0;
    const copy = host.copyFileTo.bind(host);
    host.copyFileTo = async (source, target) => {
      most = Math.max(most, ++running);
      await settle();
      await copy(source, target);
      running--;
    };
    host.file(`${TARGET}/3.jpg`, 'older picture');
    host.file(`${TARGET}/.pixlore`, '{"files":[{"name":"other.jpg","tags":["kept?"]}]}');
    await savePhotosTo(TARGET, store.state.photos);
    expect(copiedNames(host)).toEqual(['5.jpg', '4.jpg', '3.jpg', '2.jpg', '1.jpg']);
    expect(most).toBe(1);
    expect(host.text(`${TARGET}/3.jpg`)).toBe('bytes of 3.jpg');
    expect(host.text(`${TARGET}/.pixlore`)).toBe(
      '{"files":[{"name":"2.jpg","tags":[],"color":"f44336"},{"name":"4.jpg","tags":[],"color":"f44336"},' +
        '{"name":"5.jpg","tags":["sea"]}]}',
    );
  });

  it('with a filter saves only the shown photos and leaves the library as it was', async () => {
    const { host, store, writes } = await library();
    await batch(() => {
      store.addFilterColor('f44336');
      store.toggleSelect('2.jpg');
      store.toggleSelect('5.jpg');
    });
    const written = writes().length;
    await savePhotosTo(TARGET, store.filteredPhotos);
    await settle();
    expect(copiedNames(host)).toEqual(['4.jpg', '2.jpg']);
    expect(host.text(`${TARGET}/.pixlore`)).toBe(
      '{"files":[{"name":"2.jpg","tags":[],"color":"f44336"},{"name":"4.jpg","tags":[],"color":"f44336"}]}',
    );
    expect(store.state.dir).toBe(DIR);
    expect(selectedNames(store)).toEqual(['2.jpg', '5.jpg']);
    expect(namesOf(store.filteredPhotos)).toEqual(['2.jpg', '4.jpg']);
    expect(writes()).toHaveLength(written);
  });

  it('writes an empty entry list when no saved photo has a label', async () => {
    const { host, store } = await library();
    await savePhotosTo(TARGET, [store.state.photos[0], store.state.photos[2]]);
    expect(host.text(`${TARGET}/.pixlore`)).toBe('{"files":[]}');
  });

  it('writes the labels the photos have once the copies are done', async () => {
    const { host, store } = await library();
    const saving = savePhotosTo(TARGET, store.state.photos.slice(0, 2));
    store.state.photos[0].tags = ['late'];
    await saving;
    expect(host.text(`${TARGET}/.pixlore`)).toBe(
      '{"files":[{"name":"1.jpg","tags":["late"]},{"name":"2.jpg","tags":[],"color":"f44336"}]}',
    );
  });

  it('goes on past a failed copy, writes the labels of the photos copied, then rejects naming each failure', async () => {
    const { host, store } = await library();
    host.fail('copyFileTo', { path: `${TARGET}/4.jpg`, message: 'disk full' });
    host.fail('copyFileTo', { path: `${TARGET}/1.jpg`, message: 'no space' });
    const saving = savePhotosTo(TARGET, store.state.photos);
    await expect(saving).rejects.toBeInstanceOf(SavePhotosError);
    const error = (await saving.catch((e: unknown) => e)) as SavePhotosError;
    expect(error.failedCopies).toEqual([
      { name: '4.jpg', message: `disk full: ${DIR}/4.jpg` },
      { name: '1.jpg', message: `no space: ${DIR}/1.jpg` },
    ]);
    expect(error.tagFileFailure).toBeNull();
    await writesSettled();
    expect(['5.jpg', '4.jpg', '3.jpg', '2.jpg', '1.jpg'].map((name) => host.bytes(`${TARGET}/${name}`) !== undefined))
      .toEqual([true, false, true, true, false]);
    // 4.jpg is red but was not copied: its labels would describe a file that is not there.
    expect(host.text(`${TARGET}/.pixlore`)).toBe(
      '{"files":[{"name":"2.jpg","tags":[],"color":"f44336"},{"name":"5.jpg","tags":["sea"]}]}',
    );
  });

  it('passes on a failed tag file write after every photo was copied', async () => {
    const { host, store } = await library();
    host.fail('writeText', { path: `${TARGET}/.pixlore`, message: 'read-only' });
    await expect(savePhotosTo(TARGET, store.state.photos)).rejects.toMatchObject({
      failedCopies: [],
      tagFileFailure: `read-only: ${TARGET}/.pixlore`,
    });
    expect(copiedNames(host)).toHaveLength(5);
  });
});
