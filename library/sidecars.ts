// The XMP sidecars of the shown photos: our labels written into them, theirs taken in.
// The tag file stays the one place the library reads labels from; sidecars are for other programs.
import { inWriteQueue, listFolder, readText } from './host';
import type { KnownTags } from './knownTags';
import { compareDefault } from './order';
import { EMOJI_PALETTE } from './palettes';
import { joinPath } from './paths';
import { isLabelSet, type LibraryState, type Photo } from './types';
import { colorLabelName, colorOfLabel, mergeSidecar, readSidecar, type SidecarLabels, type SidecarReading } from './xmpSidecar';

/** A sidecar that was read or written as it was, and why. */
export interface SidecarProblem {
  name: string;
  reason: string;
}

export interface WriteReport {
  written: number;
  /** Sidecars that already held these labels, left as they were. */
  unchanged: number;
  leftAlone: SidecarProblem[];
}

export interface ImportReport {
  /** Sidecars read. */
  read: number;
  /** Photos that got a label they did not have. */
  photos: number;
  tags: number;
  colors: number;
  emojis: number;
  /** xmp:Label texts that name none of our colours, with how many photos carry each. */
  unmatched: Map<string, number>;
  /** Photos whose own colour differs from their sidecar's; they keep theirs. */
  keptColor: number;
  leftAlone: SidecarProblem[];
}

// Sidecars are read and written a few at a time: each is a round trip to the host.
const PARALLEL = 4;

async function eachLimited<T>(items: readonly T[], run: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await run(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(PARALLEL, items.length) }, worker));
}

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** `name` or its upper-case-extension twin, whichever the folder holds first. */
function listedSidecar(listed: ReadonlySet<string>, stem: string): string | null {
  return [`${stem}.xmp`, `${stem}.XMP`].find((name) => listed.has(name)) ?? null;
}

function labelsOf(photo: Photo): SidecarLabels {
  return {
    tags: [...photo.tags],
    label: colorLabelName(photo.color),
    emoji: isLabelSet(photo.emoji) && Number.isInteger(photo.emoji) ? (photo.emoji as number) : null,
  };
}

/**
 * Writes each photo's labels into its sidecar `<name>.xmp`, merged into the sidecar already
 * there. Each write reads, merges and replaces in one turn of the file's write queue.
 */
export async function writeSidecars(dir: string | null, photos: readonly Photo[]): Promise<WriteReport> {
  const report: WriteReport = { written: 0, unchanged: 0, leftAlone: [] };
  if (dir === null) return report;
  // The labels as they are now: later changes wait for the next write.
  const wanted = photos.map((photo) => ({ name: photo.name, labels: labelsOf(photo) }));
  const listed = new Set((await listFolder(dir)).map((entry) => entry.name));
  await eachLimited(wanted, async ({ name: photoName, labels }) => {
    const existing = listedSidecar(listed, photoName);
    const name = existing ?? `${photoName}.xmp`;
    const path = joinPath(dir, name);
    try {
      await inWriteQueue(path, async (host) => {
        const merged = mergeSidecar(existing === null ? null : await host.readText(path), labels);
        if ('reason' in merged) report.leftAlone.push({ name, reason: merged.reason });
        else if (!merged.changed) report.unchanged++;
        else {
          await host.writeText(path, merged.text);
          report.written++;
        }
      });
    } catch (err) {
      report.leftAlone.push({ name, reason: messageOf(err) });
    }
  });
  return report;
}

// The sidecars of one photo, in both conventions: "IMG_1.jpg.xmp" first, then "IMG_1.xmp".
function sidecarsOf(listed: ReadonlySet<string>, photoName: string): string[] {
  const dot = photoName.lastIndexOf('.');
  const stems = dot > 0 ? [photoName, photoName.slice(0, dot)] : [photoName];
  return stems.map((stem) => listedSidecar(listed, stem)).filter((name): name is string => name !== null);
}

/** What the photo's sidecars say together: every keyword, the first label and emoji. */
function combined(readings: SidecarReading[]): SidecarReading {
  return {
    keywords: [...new Set(readings.flatMap((reading) => reading.keywords))],
    label: readings.find((reading) => reading.label !== null)?.label ?? null,
    emoji: readings.find((reading) => reading.emoji !== null)?.emoji ?? null,
  };
}

/** Reads the sidecars of the photos: by photo name, what they say. */
export async function readSidecars(
  dir: string,
  photos: readonly Photo[],
): Promise<{ found: Map<string, SidecarReading>; read: number; leftAlone: SidecarProblem[] }> {
  const listed = new Set((await listFolder(dir)).map((entry) => entry.name));
  const texts = new Map<string, SidecarReading | SidecarProblem>();
  const names = [...new Set(photos.flatMap((photo) => sidecarsOf(listed, photo.name)))];
  await eachLimited(names, async (name) => {
    try {
      const reading = readSidecar(await readText(joinPath(dir, name)));
      texts.set(name, 'reason' in reading ? { name, reason: reading.reason } : reading);
    } catch (err) {
      texts.set(name, { name, reason: messageOf(err) });
    }
  });
  const found = new Map<string, SidecarReading>();
  for (const photo of photos) {
    const readings = sidecarsOf(listed, photo.name)
      .map((name) => texts.get(name))
      .filter((reading): reading is SidecarReading => reading !== undefined && !('reason' in reading));
    if (readings.length > 0) found.set(photo.name, combined(readings));
  }
  const leftAlone = names.map((name) => texts.get(name)).filter((r): r is SidecarProblem => r !== undefined && 'reason' in r);
  return { found, read: names.length - leftAlone.length, leftAlone };
}

const PALETTE_CODES = new Set(EMOJI_PALETTE.map((row) => row.code));

/**
 * Adds what the sidecars say to the photos of `state` in one batch, so the tag file is written
 * once: their keywords as tags, a colour or emoji where the photo has none. Nothing is taken away.
 */
export function applySidecarLabels(
  state: LibraryState,
  knownTags: KnownTags,
  dir: string,
  found: ReadonlyMap<string, SidecarReading>,
): Omit<ImportReport, 'read' | 'leftAlone'> {
  const report = { photos: 0, tags: 0, colors: 0, emojis: 0, unmatched: new Map<string, number>(), keptColor: 0 };
  // The folder was closed or changed while the sidecars were read: they belong to another one.
  if (state.dir !== dir) return report;
  const newTags: string[] = [];
  for (const photo of state.photos) {
    const reading = found.get(photo.name);
    if (!reading) continue;
    let changed = false;
    const added = reading.keywords.filter((keyword) => !photo.tags.includes(keyword));
    if (added.length > 0) {
      photo.tags = [...photo.tags, ...added].sort(compareDefault);
      newTags.push(...added);
      report.tags += added.length;
      changed = true;
    }
    if (reading.label !== null) {
      const color = colorOfLabel(reading.label);
      if (color === null) {
        const label = reading.label.trim();
        report.unmatched.set(label, (report.unmatched.get(label) ?? 0) + 1);
      } else if (!isLabelSet(photo.color)) {
        photo.color = color;
        report.colors++;
        changed = true;
      } else if (photo.color !== color) {
        report.keptColor++;
      }
    }
    if (reading.emoji !== null && PALETTE_CODES.has(reading.emoji) && !isLabelSet(photo.emoji)) {
      photo.emoji = reading.emoji;
      report.emojis++;
      changed = true;
    }
    if (changed) report.photos++;
  }
  knownTags.add(newTags);
  return report;
}

/** Reads the shown photos' sidecars and adds their labels. */
export async function importSidecars(
  state: LibraryState,
  knownTags: KnownTags,
  photos: readonly Photo[],
): Promise<ImportReport> {
  const dir = state.dir;
  if (dir === null) return { read: 0, photos: 0, tags: 0, colors: 0, emojis: 0, unmatched: new Map(), keptColor: 0, leftAlone: [] };
  const { found, read, leftAlone } = await readSidecars(dir, photos);
  return { read, leftAlone, ...applySidecarLabels(state, knownTags, dir, found) };
}
