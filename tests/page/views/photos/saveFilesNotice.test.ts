import { describe, expect, it } from 'vitest';
import { SavePhotosError } from 'library/saving';
import { saveFailureMessage, saveFailureNotification } from 'views/photos/saveFilesNotice';

const failed = (...names: string[]) => names.map((name) => ({ name, message: 'disk full' }));

describe('the "Save Files" failure notice', () => {
  it.each<[string, unknown, string, string]>([
    ['one photo', new SavePhotosError('/b', failed('a.jpg'), null), '/b', '1 photo could not be saved to /b: a.jpg.'],
    [
      'names shown with U+FFFD for bytes that are not text',
      new SavePhotosError('/b\udce9', failed('caf\udce9.jpg', 'x.jpg'), null),
      '/b\udce9',
      '2 photos could not be saved to /b\ufffd: caf\ufffd.jpg, x.jpg.',
    ],
    [
      'at most five names',
      new SavePhotosError('/b', failed('1', '2', '3', '4', '5', '6', '7'), null),
      '/b',
      '7 photos could not be saved to /b: 1, 2, 3, 4, 5 and 2 more.',
    ],
    [
      'copies and the labels file',
      new SavePhotosError('/b', failed('a.jpg'), 'read-only'),
      '/b',
      '1 photo could not be saved to /b: a.jpg. The labels file could not be written to /b.',
    ],
    ['only the labels file', new SavePhotosError('/b', [], 'read-only'), '/b', 'The labels file could not be written to /b.'],
    ['anything else', new Error('gone'), '/b', 'Saving to /b failed'],
  ])('%s', (_, error, target, message) => {
    expect(saveFailureMessage(error, target)).toBe(message);
  });

  it('stays until closed', () => {
    expect(saveFailureNotification(new Error('x'), '/b')).toMatchObject({ type: 'negative', timeout: 0 });
  });
});
