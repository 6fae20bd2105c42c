// The one module that talks to the host. Everything else calls these functions;
// tests install an in-memory backend with installHost().

export interface FolderEntry {
  path: string;
  name: string;
}

/** The folder named on the command line: its path, or what was named and why it can't open. */
export type StartFolder = { path: string } | { given: string; problem: string };

export interface HostBackend {
  listFolder(path: string): Promise<FolderEntry[]>;
  readText(path: string): Promise<string>;
  readBytes(path: string): Promise<Uint8Array>;
  writeText(path: string, contents: string): Promise<void>;
  copyFileTo(source: string, target: string): Promise<void>;
  pickFolder(defaultPath: string): Promise<string | null>;
  openWithDefaultApp(path: string): Promise<void>;
  getOsType(): Promise<string>;
  getDocumentsFolder(): Promise<string>;
  getStartFolder(): Promise<StartFolder | null>;
  getName(): Promise<string>;
  getVersion(): Promise<string>;
}

const BRIDGE = 'ipc://localhost/';

async function call(command: string, args: Record<string, unknown>): Promise<Response> {
  const response = await fetch(BRIDGE + command, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  if (!response.ok) {
    let message = `${command} failed with status ${response.status}`;
    try {
      const body = (await response.json()) as { error?: unknown };
      if (typeof body?.error === 'string') message = body.error;
    } catch {
      // the status alone has to do
    }
    throw new Error(message);
  }
  return response;
}

// Text answers travel inside JSON, so a leading byte-order mark survives.
async function callJson<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await (await call(command, args)).json()) as T;
}

export const bridgeHost: HostBackend = {
  listFolder: async (path) => {
    // The folder's part of the paths comes once, not with every entry.
    const { prefix, names } = await callJson<{ prefix: string; names: string[] }>('listFolder', { path });
    return names.map((name) => ({ path: prefix + name, name }));
  },
  readText: (path) => callJson('readText', { path }),
  readBytes: async (path) => new Uint8Array(await (await call('readBytes', { path })).arrayBuffer()),
  writeText: async (path, contents) => {
    await callJson('writeText', { path, contents });
  },
  copyFileTo: async (source, target) => {
    await callJson('copyFileTo', { source, target });
  },
  pickFolder: (defaultPath) => callJson('pickFolder', { defaultPath }),
  openWithDefaultApp: async (path) => {
    await callJson('openWithDefaultApp', { path });
  },
  getOsType: () => callJson('getOsType'),
  getDocumentsFolder: () => callJson('getDocumentsFolder'),
  getStartFolder: () => callJson('getStartFolder'),
  getName: () => callJson('getName'),
  getVersion: () => callJson('getVersion'),
};

let backend: HostBackend = bridgeHost;

/** Replaces the backend (tests install a fake); returns the one it replaced. */
export function installHost(next: HostBackend): HostBackend {
  const previous = backend;
  backend = next;
  return previous;
}

// Writes to one path run one after the other, in call order, so the newest content lands last.
// A failed write does not hold up the next one.
const writeQueues = new Map<string, Promise<unknown>>();

/**
 * Runs `task` after every earlier queued write to `path` and before any later one. The task gets
 * the backend itself: what it does there is part of its turn, where the queued functions below
 * would queue behind it and never run.
 */
export function inWriteQueue<T>(path: string, task: (host: HostBackend) => Promise<T>): Promise<T> {
  const run = () => task(backend);
  const previous = writeQueues.get(path) ?? Promise.resolve();
  const next = previous.then(run, run);
  writeQueues.set(path, next);
  const forget = () => {
    if (writeQueues.get(path) === next) writeQueues.delete(path);
  };
  next.then(forget, forget);
  return next;
}

/** Resolves once every write queued so far has finished, however it ended. */
export async function writesSettled(): Promise<void> {
  while (writeQueues.size > 0) {
    await Promise.allSettled([...writeQueues.values()]);
  }
}

export function listFolder(path: string): Promise<FolderEntry[]> {
  return backend.listFolder(path);
}

export function readText(path: string): Promise<string> {
  return backend.readText(path);
}

export function readBytes(path: string): Promise<Uint8Array> {
  return backend.readBytes(path);
}

/** Writes a text file, after every earlier queued write to the same path. */
export function writeText(path: string, contents: string): Promise<void> {
  return inWriteQueue(path, (host) => host.writeText(path, contents));
}

/** Copies a file; the copy takes its turn in the target's write queue. */
export function copyFileTo(source: string, target: string): Promise<void> {
  return inWriteQueue(target, (host) => host.copyFileTo(source, target));
}

export function pickFolder(defaultPath: string): Promise<string | null> {
  return backend.pickFolder(defaultPath);
}

/** The folder picker, opened at the documents folder: what "Open photos" and "Save Files" ask. */
export async function pickFolderFromDocuments(): Promise<string | null> {
  return backend.pickFolder(await backend.getDocumentsFolder());
}

export function openWithDefaultApp(path: string): Promise<void> {
  return backend.openWithDefaultApp(path);
}

export function getOsType(): Promise<string> {
  return backend.getOsType();
}

export function getDocumentsFolder(): Promise<string> {
  return backend.getDocumentsFolder();
}

export function getStartFolder(): Promise<StartFolder | null> {
  return backend.getStartFolder();
}

export function getName(): Promise<string> {
  return backend.getName();
}

export function getVersion(): Promise<string> {
  return backend.getVersion();
}
