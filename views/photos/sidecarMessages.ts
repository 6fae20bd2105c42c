// What the sidecar actions tell the user when they have run.
import { shownName } from 'library/paths';
import type { ImportReport, SidecarProblem, WriteReport } from 'library/sidecars';

const SHOWN_PROBLEMS = 3;

const plural = (count: number, one: string, many = `${one}s`) => `${count.toLocaleString('en-US')} ${count === 1 ? one : many}`;

// "a.jpg.xmp (it is not XMP), b.jpg.xmp (...) and 4 more"
function problems(leftAlone: readonly SidecarProblem[]): string {
  const named = leftAlone.slice(0, SHOWN_PROBLEMS).map(({ name, reason }) => `${shownName(name)} (${reason})`);
  const more = leftAlone.length - named.length;
  return named.join(', ') + (more > 0 ? ` and ${more} more` : '');
}

export function writeMessage(report: WriteReport): string {
  let message = `XMP sidecars: ${report.written.toLocaleString('en-US')} written`;
  if (report.unchanged > 0) message += `, ${report.unchanged.toLocaleString('en-US')} already up to date`;
  message += `, ${report.leftAlone.length.toLocaleString('en-US')} left alone`;
  if (report.leftAlone.length > 0) message += `: ${problems(report.leftAlone)}`;
  return message;
}

export function importMessage(report: ImportReport): string {
  const parts = [`XMP sidecars: ${plural(report.read, 'sidecar')} read, ${plural(report.photos, 'photo')} labelled`];
  const added = [
    report.tags > 0 ? plural(report.tags, 'tag') : '',
    report.colors > 0 ? plural(report.colors, 'colour') : '',
    report.emojis > 0 ? plural(report.emojis, 'emoji', 'emojis') : '',
  ].filter(Boolean);
  if (added.length > 0) parts[0] += ` (${added.join(', ')} added)`;
  if (report.unmatched.size > 0) {
    const labels = [...report.unmatched].map(([label, count]) => `${label} on ${plural(count, 'photo')}`);
    parts.push(`no matching colour for ${labels.join(', ')}`);
  }
  if (report.keptColor > 0) parts.push(`${plural(report.keptColor, 'photo')} kept ${report.keptColor === 1 ? 'its' : 'their'} own colour`);
  if (report.leftAlone.length > 0) parts.push(`${plural(report.leftAlone.length, 'sidecar')} left alone: ${problems(report.leftAlone)}`);
  return parts.join('; ');
}

/** Whether the user must look: something was left alone or could not be matched. */
export function hasTrouble(report: WriteReport | ImportReport): boolean {
  return report.leftAlone.length > 0 || ('unmatched' in report && (report.unmatched.size > 0 || report.keptColor > 0));
}
