import { describe, expect, it } from 'vitest';
import type { Notice } from 'library/notices';
import { noticeNotification } from 'views/layout/libraryNotices';

describe('notices as notifications', () => {
  it.each<[Notice, string]>([
    [{ kind: 'labelsHistory', direction: 'undo', labels: 'color', photos: 3000 }, 'Undone: colour of 3,000 photos'],
    [{ kind: 'labelsHistory', direction: 'redo', labels: 'emoji', photos: 1 }, 'Redone: emoji of 1 photo'],
    [{ kind: 'labelsHistory', direction: 'undo', labels: 'tags', photos: 12 }, 'Undone: tags of 12 photos'],
    [{ kind: 'labelsHistory', direction: 'undo', labels: 'labels', photos: 2 }, 'Undone: labels of 2 photos'],
    [{ kind: 'labelsHistory', direction: 'redo', labels: 'knownTags', photos: 0 }, 'Redone: known tags'],
    [{ kind: 'startFolderRefused', given: 'card.jpg', problem: 'it is not a folder' }, 'Cannot open "card.jpg": it is not a folder. Choose a folder with "Open photos".'],
    [{ kind: 'tagFileKept', dir: '/pics', name: '.pixlore.bak.2' }, 'The earlier labels file of /pics is kept as .pixlore.bak.2'],
  ])('%o → %s', (notice, message) => {
    expect(noticeNotification(notice).message).toBe(message);
  });
});
