// Tells the user about the library's troubles with a folder's labels file, which would otherwise
// go unseen: labels that look kept but were not written are lost at exit.
import { onUnmounted } from 'vue';
import { useQuasar, type QNotifyCreateOptions } from 'quasar';
import { onNotice, type Notice } from 'library/notices';

export function noticeNotification(notice: Notice): QNotifyCreateOptions {
  if (notice.kind === 'tagFileSaveFailed') {
    return {
      type: 'negative',
      message: `Labels could not be saved to ${notice.dir}`,
      timeout: 10000,
      actions: [{ icon: 'close', color: 'white', round: true }],
    };
  }
  return {
    type: 'warning',
    message:
      `The labels file of ${notice.dir} could not be read. ` +
      'A copy of it will be kept as .pixlore.bak when labels are next saved.',
    timeout: 10000,
    actions: [{ icon: 'close', round: true }],
  };
}

export function useLibraryNotices(): void {
  const $q = useQuasar();
  const off = onNotice((notice) => $q.notify(noticeNotification(notice)));
  onUnmounted(() => off());
}
