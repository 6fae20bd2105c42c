import { afterEach, describe, expect, it, vi } from 'vitest';
import { bridgeHost, installHost } from 'library/host';
import { readPhotoBytes } from 'library/readPhotoBytes';
import { installFakeHost } from './fakeHost';

describe('readPhotoBytes', () => {
  afterEach(() => {
    installHost(bridgeHost);
    vi.unstubAllGlobals();
  });

  it('reads through the host, or fetches the local-file URL on Windows, asking for the OS on every call', async () => {
    const host = installFakeHost();
    host.file('/photos/a.jpg', new Uint8Array([1, 2, 3]));
    const fetched = vi.fn(async () => new Response(new Uint8Array([9, 8]), { status: 404 }));
    vi.stubGlobal('fetch', fetched);

    expect([...new Uint8Array(await readPhotoBytes('/photos/a.jpg'))]).toEqual([1, 2, 3]);
    host.osType = 'Windows_NT';
    // The response's status is not examined: its body is the file.
    expect([...new Uint8Array(await readPhotoBytes('/photos/a.jpg'))]).toEqual([9, 8]);
    expect(fetched).toHaveBeenCalledWith(expect.stringContaining(encodeURIComponent('/photos/a.jpg')));
    expect(host.callsOf('getOsType')).toHaveLength(2);
    expect(host.callsOf('readBytes')).toHaveLength(1);
  });

  it('passes a failure of the host on', async () => {
    const host = installFakeHost();
    host.fail('readBytes', { message: 'readBytes: no such file' });
    await expect(readPhotoBytes('/photos/gone.jpg')).rejects.toThrow('readBytes: no such file');
  });
});
