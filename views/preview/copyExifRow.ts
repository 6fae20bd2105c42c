import { Notify } from 'quasar';
import { exifRowText, type ExifRow } from 'library/exifRows';

// Some web views offer no async clipboard outside secure contexts; the copy command still works there.
function copyWithCommand(text: string): Promise<void> {
  const field = document.createElement('textarea');
  field.value = text;
  field.style.cssText = 'position:fixed;top:0;left:0;opacity:0;user-select:text;-webkit-user-select:text';
  document.body.appendChild(field);
  field.select();
  const copied = document.execCommand('copy');
  field.remove();
  return copied ? Promise.resolve() : Promise.reject(new Error('the copy command was refused'));
}

function writeClipboard(text: string): Promise<void> {
  return navigator.clipboard?.writeText ? navigator.clipboard.writeText(text) : copyWithCommand(text);
}

/** Puts "name: description" on the clipboard and confirms it; a refused write shows nothing. */
export async function copyExifRow(row: ExifRow): Promise<void> {
  const text = exifRowText(row);
  try {
    await writeClipboard(text);
  } catch (error) {
    console.error('copying a metadata row failed:', error);
    return;
  }
  Notify.create({ type: 'info', message: `Value '${text}' was copied to clipboard`, timeout: 1000, group: true });
}
