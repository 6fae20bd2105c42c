// What "Save Files" tells the user when it could not save everything.
import type { QNotifyCreateOptions } from 'quasar';
import { shownName } from 'library/paths';
import { SavePhotosError } from 'library/saving';

const NAMES_SHOWN = 5;

function namesText(names: readonly string[]): string {
  const shown = names.slice(0, NAMES_SHOWN).map(shownName).join(', ');
  return names.length > NAMES_SHOWN ? `${shown} and ${names.length - NAMES_SHOWN} more` : shown;
}

/** "2 photos could not be saved to /backup: a.jpg, caf�.jpg. The labels file could not be written." */
export function saveFailureMessage(error: unknown, targetDir: string): string {
  const target = shownName(targetDir);
  if (!(error instanceof SavePhotosError)) return `Saving to ${target} failed`;
  const sentences: string[] = [];
  const failed = error.failedCopies.map((failure) => failure.name);
  if (failed.length > 0) {
    const photos = failed.length === 1 ? '1 photo' : `${failed.length.toLocaleString('en-US')} photos`;
    sentences.push(`${photos} could not be saved to ${target}: ${namesText(failed)}.`);
  }
  if (error.tagFileFailure !== null) sentences.push(`The labels file could not be written to ${target}.`);
  return sentences.join(' ');
}

export function saveFailureNotification(error: unknown, targetDir: string): QNotifyCreateOptions {
  return {
    type: 'negative',
    message: saveFailureMessage(error, targetDir),
    timeout: 0,
    actions: [{ icon: 'close', color: 'white', round: true }],
  };
}
