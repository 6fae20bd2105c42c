import { afterEach, describe, expect, it, vi } from 'vitest';
import { Notify } from 'quasar';
import { copyExifRow } from 'views/preview/copyExifRow';

// Notify.create exists once the plugin is installed; here it only records its calls.
const notify = vi.fn();
(Notify as unknown as { create: typeof notify }).create = notify;

describe('copyExifRow', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    notify.mockClear();
  });

  function clipboard(write: (text: string) => Promise<void>) {
    const writeText = vi.fn(write);
    vi.spyOn(navigator, 'clipboard', 'get').mockReturnValue({ writeText } as unknown as Clipboard);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    return writeText;
  }

  it('writes "name: text" and confirms it with a grouped info notification of 1000 ms', async () => {
    const writeText = clipboard(async () => {});
    await copyExifRow({ name: 'ImageDescription', text: 'first line\nsecond line' });
    expect(writeText).toHaveBeenCalledWith('ImageDescription: first line\nsecond line');
    expect(notify).toHaveBeenCalledWith({
      type: 'info',
      message: "Value 'ImageDescription: first line\nsecond line' was copied to clipboard",
      timeout: 1000,
      group: true,
    });
  });

  it('shows nothing when the clipboard refuses the write', async () => {
    clipboard(() => Promise.reject(new DOMException('denied', 'NotAllowedError')));
    await copyExifRow({ name: 'GPSLatitude', text: '22.9' });
    expect(notify).not.toHaveBeenCalled();
  });
});
