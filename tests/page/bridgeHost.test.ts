import { afterEach, describe, expect, it, vi } from 'vitest';
import { bridgeHost } from 'library/host';

afterEach(() => vi.unstubAllGlobals());

function answer(body: BodyInit | null, status = 200, type = 'application/json') {
  const fetch = vi.fn().mockResolvedValue(new Response(body, { status, headers: { 'Content-Type': type } }));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

describe('bridge to the host', () => {
  it.each<[string, () => Promise<unknown>, string, object, string, unknown]>([
    ['listFolder', () => bridgeHost.listFolder('/p'), 'listFolder', { path: '/p' }, '{"prefix":"/p/","names":["a.jpg","b c"]}', [{ path: '/p/a.jpg', name: 'a.jpg' }, { path: '/p/b c', name: 'b c' }]],
    ['readText keeps a byte-order mark', () => bridgeHost.readText('/p/t'), 'readText', { path: '/p/t' }, '"\ufeff{}"', '\ufeff{}'],
    ['writeText', () => bridgeHost.writeText('/p/t', 'é'), 'writeText', { path: '/p/t', contents: 'é' }, 'null', undefined],
    ['copyFileTo', () => bridgeHost.copyFileTo('/a', '/b'), 'copyFileTo', { source: '/a', target: '/b' }, 'null', undefined],
    ['pickFolder', () => bridgeHost.pickFolder('/d'), 'pickFolder', { defaultPath: '/d' }, 'null', null],
    ['getDocumentsFolder', () => bridgeHost.getDocumentsFolder(), 'getDocumentsFolder', {}, '"/home/u"', '/home/u'],
    ['getStartFolder', () => bridgeHost.getStartFolder(), 'getStartFolder', {}, '{"path":"/p"}', { path: '/p' }],
  ])('%s', async (_, run, command, args, body, result) => {
    const fetch = answer(body);
    await expect(run()).resolves.toEqual(result);
    expect(fetch).toHaveBeenCalledWith(`ipc://localhost/${command}`, expect.objectContaining({ method: 'POST', body: JSON.stringify(args) }));
  });

  // The host sends a byte of a name that is not UTF-8 as a lone surrogate; the page must send the same back.
  it('carries a name that is not UTF-8 there and back unchanged', async () => {
    answer('{"prefix":"/p/","names":["caf\\udce9.jpg"]}');
    const [entry] = await bridgeHost.listFolder('/p');
    expect(entry).toEqual({ path: '/p/caf\udce9.jpg', name: 'caf\udce9.jpg' });
    const fetch = answer('null');
    await bridgeHost.copyFileTo(entry.path, '/q/caf\udce9.jpg');
    const body = (fetch.mock.calls[0][1] as RequestInit).body as string;
    // Escaped in the text, so the body's UTF-8 bytes lose nothing.
    expect(body).toBe('{"source":"/p/caf\\udce9.jpg","target":"/q/caf\\udce9.jpg"}');
    expect(new TextDecoder().decode(new TextEncoder().encode(body))).toBe(body);
  });

  it('reads bytes as they are', async () => {
    answer(new Uint8Array([0xef, 0xbb, 0xbf, 0xff]), 200, 'application/octet-stream');
    expect(Array.from(await bridgeHost.readBytes('/p/a'))).toEqual([0xef, 0xbb, 0xbf, 0xff]);
  });

  it.each<[string, string | null, number, string]>([
    ['the host error text', '{"error":"readText: /p/t: not valid UTF-8"}', 500, 'readText: /p/t: not valid UTF-8'],
    ['the status without an error text', null, 403, 'readText failed with status 403'],
  ])('fails with %s', async (_, body, status, message) => {
    answer(body, status);
    await expect(bridgeHost.readText('/p/t')).rejects.toThrow(message);
  });
});
