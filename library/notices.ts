// Things the user must be told about, published for the views to show.

import type { HistoryDirection, StepSummary } from './labelHistory';

export type Notice =
  | { kind: 'unreadableTagFile'; dir: string }
  | { kind: 'tagFileSaveFailed'; dir: string }
  /** The tag file's earlier bytes are kept in the file `name` of the folder. */
  | { kind: 'tagFileKept'; dir: string; name: string }
  /** The folder named on the command line could not be opened. */
  | { kind: 'startFolderRefused'; given: string; problem: string }
  | ({ kind: 'labelsHistory'; direction: HistoryDirection } & StepSummary);

type Listener = (notice: Notice) => void;

const listeners = new Set<Listener>();

/** Subscribes to notices; the returned function unsubscribes. */
export function onNotice(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function emitNotice(notice: Notice): void {
  for (const listener of [...listeners]) {
    try {
      listener(notice);
    } catch (err) {
      console.error('notice listener failed:', err);
    }
  }
}
