import { describe, expect, it, vi } from 'vitest';
import { createPreviewMetadata } from 'library/previewMetadata';
import type { ExifTags } from 'library/exifTags';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const south: ExifTags = { GPSLatitude: { value: 0, description: 22.9 }, GPSLongitude: { value: 0, description: 43.2 }, GPSLatitudeRef: { value: ['S'] } };
const plain: ExifTags = { Make: { value: 'x', description: 'x' } };

// Each path's read waits until the test finishes it.
function setup() {
  const reads = new Map<string, ReturnType<typeof deferred<ArrayBuffer>>>();
  const tagsOf = new Map<ArrayBuffer, ExifTags>();
  const read = (path: string) => {
    const pending = deferred<ArrayBuffer>();
    reads.set(path, pending);
    return pending.promise;
  };
  const parse = async (bytes: ArrayBuffer) => {
    const tags = tagsOf.get(bytes);
    if (!tags) throw new Error('not an image');
    return tags;
  };
  const finish = async (path: string, tags: ExifTags | null) => {
    const bytes = new ArrayBuffer(1);
    if (tags) tagsOf.set(bytes, tags);
    reads.get(path)?.resolve(bytes);
    await new Promise((r) => setTimeout(r));
  };
  return { preview: createPreviewMetadata(read, parse), finish };
}

describe('createPreviewMetadata', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});

  it('sets exif and the derived position together', async () => {
    const { preview, finish } = setup();
    void preview.load('/a.jpg');
    await finish('/a.jpg', south);
    expect(preview.metadata.value).toEqual({ exif: south, coord: { lat: -22.9, lng: 43.2 } });
  });

  it('keeps the newer read when an older one finishes last', async () => {
    const { preview, finish } = setup();
    void preview.load('/old.jpg');
    void preview.load('/new.jpg');
    await finish('/new.jpg', plain);
    await finish('/old.jpg', south);
    expect(preview.metadata.value).toEqual({ exif: plain, coord: null });
  });

  it('drops a read that was running when the preview changed', async () => {
    const { preview, finish } = setup();
    void preview.load('/a.jpg');
    preview.invalidate();
    await finish('/a.jpg', south);
    expect(preview.metadata.value).toEqual({ exif: null, coord: null });
  });

  it('clears both when the preview goes, also against a read still running', async () => {
    const { preview, finish } = setup();
    void preview.load('/a.jpg');
    await finish('/a.jpg', south);
    void preview.load('/b.jpg');
    preview.clear();
    expect(preview.metadata.value).toEqual({ exif: null, coord: null });
    await finish('/b.jpg', plain);
    expect(preview.metadata.value).toEqual({ exif: null, coord: null });
  });

  it('clears both when the file has no metadata', async () => {
    const { preview, finish } = setup();
    void preview.load('/a.jpg');
    await finish('/a.jpg', south);
    void preview.load('/b.gif');
    await finish('/b.gif', null);
    expect(preview.metadata.value).toEqual({ exif: null, coord: null });
  });
});
