import { afterEach, describe, expect, test, vi } from 'vitest';
import { loadQuickPicture, prefetchQuickPictures, type QuickPicture } from 'library/thumbnails';

// The host's answer to a batch: a line a photo, then the bytes.
function answer(lines: string[], bytes = ''): Response {
  return new Response(new TextEncoder().encode(`${lines.join('\n')}\n\n${bytes}`));
}

function fakeHost(reply: (paths: string[]) => Response) {
  const asked: { url: string; paths: string[] }[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    const paths = String(init.body).split('\n');
    asked.push({ url, paths });
    return reply(paths);
  });
  vi.stubGlobal('fetch', fetch);
  return asked;
}

const kinds = (pictures: QuickPicture[]) => pictures.map((p) => (p.kind === 'picture' ? `${p.kind} ${p.stage}` : p.kind));

afterEach(() => {
  vi.unstubAllGlobals();
  prefetchQuickPictures([], 0);
});

describe('a screen of first pictures in one batch', () => {
  test('tiles asking in the same turn share one request; an aborted tile is left out', async () => {
    const asked = fakeHost((paths) =>
      answer(
        paths.map((_, i) => (i === 0 ? '200 1 6000x4000 image/jpeg 2' : i === 1 ? '422 - 0x0 - 0' : '204 - 0x0 - 0')),
        'AB',
      ),
    );
    const gone = new AbortController();
    const wanted = new AbortController().signal;
    const pictures = Promise.all([
      loadQuickPicture('/p/a.jpg', 120, wanted),
      loadQuickPicture('/p/b b.jpg', 120, wanted),
      loadQuickPicture('/p/c.png', 120, wanted),
    ]);
    const dropped = loadQuickPicture('/p/d.jpg', 120, gone.signal);
    gone.abort();
    await expect(dropped).rejects.toThrow();
    const got = await pictures;
    expect(asked).toEqual([{ url: 'thumb://localhost/?size=120', paths: ['/%2Fp%2Fa.jpg', '/%2Fp%2Fb%20b.jpg', '/%2Fp%2Fc.png'] }]);
    expect(kinds(got)).toEqual(['picture 1', 'refused', 'alone']);
    const first = got[0];
    expect(first.kind === 'picture' && first.picture.url).toBe(`data:image/jpeg;base64,${btoa('AB')}`);
    expect(first.kind === 'picture' && first.picture.photoSize).toEqual({ width: 6000, height: 4000 });
  });

  test('without a usable answer every tile asks for its photo alone', async () => {
    fakeHost(() => answer(['200 1 1x1 image/jpeg 9'], 'A'));
    const signal = new AbortController().signal;
    const got = await Promise.all([loadQuickPicture('/p/a.jpg', 64, signal)]);
    expect(kinds(got)).toEqual(['alone']);
  });

  test('pictures asked for before the tiles exist are taken once, at their size', async () => {
    const asked = fakeHost((paths) => answer(paths.map(() => '200 2 0x0 image/jpeg 1'), 'X'.repeat(paths.length)));
    prefetchQuickPictures(['/p/a.jpg', '/p/b.jpg'], 200);
    expect(asked).toHaveLength(1); // sent at once, not in a later turn
    const signal = new AbortController().signal;
    expect(kinds([await loadQuickPicture('/p/a.jpg', 200, signal)])).toEqual(['picture 2']);
    expect(asked).toHaveLength(1);
    // Taken already, or at another size: asked for again.
    await Promise.all([loadQuickPicture('/p/a.jpg', 200, signal), loadQuickPicture('/p/b.jpg', 300, signal)]);
    expect(asked.map((a) => a.paths)).toEqual([['/%2Fp%2Fa.jpg', '/%2Fp%2Fb.jpg'], ['/%2Fp%2Fa.jpg'], ['/%2Fp%2Fb.jpg']]);
  });
});
