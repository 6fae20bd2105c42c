// Tells the user about the library's troubles with a folder's labels file, which would otherwise
// go unseen: labels that look kept but were not written are lost at exit.
import { onUnmounted } from 'vue';
import { useQuasar, type QNotifyCreateOptions } from 'quasar';
import { onNotice, type Notice } from 'library/notices';
import { shownName } from 'library/paths';

const LABEL_WORDS = { tags: 'tags', emoji: 'emoji', color: 'colour', labels: 'labels' } as const;

/** "Undone: colour of 3,000 photos", "Redone: known tags". */
export function historyMessage(notice: Extract<Notice, { kind: 'labelsHistory' }>): string {
  const verb = notice.direction === 'undo' ? 'Undone' : 'Redone';
  if (notice.labels === 'knownTags') return `${verb}: known tags`;
  const count = notice.photos.toLocaleString('en-US');
  return `${verb}: ${LABEL_WORDS[notice.labels]} of ${count} ${notice.photos === 1 ? 'photo' : 'photos'}`;
}

export function noticeNotification(notice: Notice): QNotifyCreateOptions {
  if (notice.kind === 'labelsHistory') {
    // Short and in a corner: undo is pressed while working, the notice must not cover the grid.
    return { message: historyMessage(notice), timeout: 2500, position: 'bottom-right' };
  }
  if (notice.kind === 'tagFileKept') {
    return {
      type: 'info',
      message: `The earlier labels file of ${shownName(notice.dir)} is kept as ${notice.name}`,
      timeout: 10000,
      actions: [{ icon: 'close', color: 'white', round: true }],
    };
  }
  if (notice.kind === 'startFolderRefused') {
    return {
      type: 'negative',
      message: `Cannot open "${notice.given}": ${notice.problem}. Choose a folder with "Open photos".`,
      timeout: 10000,
      actions: [{ icon: 'close', color: 'white', round: true }],
    };
  }
  if (notice.kind === 'tagFileSaveFailed') {
    return {
      type: 'negative',
      message: `Labels could not be saved to ${shownName(notice.dir)}`,
      timeout: 10000,
      actions: [{ icon: 'close', color: 'white', round: true }],
    };
  }
  return {
    type: 'warning',
    message:
      `The labels file of ${shownName(notice.dir)} could not be read. ` +
      'A copy of it will be kept beside it when labels are next saved.',
    timeout: 10000,
    actions: [{ icon: 'close', round: true }],
  };
}

export function useLibraryNotices(): void {
  const $q = useQuasar();
  const off = onNotice((notice) => $q.notify(noticeNotification(notice)));
  onUnmounted(() => off());
}
