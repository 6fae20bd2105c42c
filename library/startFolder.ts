// The folder named on the command line opens at start as if it had been picked.
import { getStartFolder } from './host';
import { emitNotice } from './notices';

/** Opens the start folder with `open`; a name that is not a readable folder becomes a notice. */
export async function openStartFolder(open: (folder: string) => Promise<void>): Promise<void> {
  let start;
  try {
    start = await getStartFolder();
  } catch (err) {
    console.error('Could not ask for the start folder:', err);
    return;
  }
  if (start === null) return;
  if ('path' in start) await open(start.path);
  else emitNotice({ kind: 'startFolderRefused', given: start.given, problem: start.problem });
}
