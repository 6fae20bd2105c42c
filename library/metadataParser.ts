import { MetadataError, type ExifTags } from './exifTags';

export interface MetadataRequest {
  id: number;
  bytes: ArrayBuffer;
}

export type MetadataAnswer = { id: number; tags: ExifTags } | { id: number; error: string };

/** What the parser needs of a worker; a Web Worker fits. */
export interface ParserWorker {
  onmessage: ((event: MessageEvent<MetadataAnswer>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(request: MetadataRequest): void;
  terminate(): void;
}

interface Pending extends MetadataRequest {
  resolve(tags: ExifTags): void;
  reject(error: Error): void;
}

function startMetadataWorker(): ParserWorker {
  return new Worker(new URL('./metadata.worker.ts', import.meta.url), { type: 'module' }) as ParserWorker;
}

/**
 * Parses metadata in a worker, one file after the other. A parse that takes longer than
 * `timeoutMs` fails: the stuck worker is replaced and the files queued behind it are sent again.
 */
export function createMetadataParser(startWorker: () => ParserWorker = startMetadataWorker, timeoutMs = 5000) {
  let worker: ParserWorker | null = null;
  let queue: Pending[] = [];
  let watchdog: ReturnType<typeof setTimeout> | undefined;
  let nextId = 0;

  function watchHead() {
    clearTimeout(watchdog);
    if (queue.length > 0) watchdog = setTimeout(() => dropHead(new MetadataError('metadata parsing timed out')), timeoutMs);
  }

  function settle(answer: MetadataAnswer) {
    const index = queue.findIndex((pending) => pending.id === answer.id);
    if (index < 0) return;
    const [pending] = queue.splice(index, 1);
    if ('tags' in answer) pending.resolve(answer.tags);
    else pending.reject(new MetadataError(answer.error));
    watchHead();
  }

  // The worker is stuck on (or crashed over) the oldest file: fail that one and restart the rest.
  function dropHead(error: Error) {
    clearTimeout(watchdog);
    worker?.terminate();
    worker = null;
    const head = queue.shift();
    head?.reject(error);
    const rest = queue;
    queue = [];
    for (const pending of rest) send(pending);
  }

  function send(pending: Pending) {
    if (!worker) {
      worker = startWorker();
      worker.onmessage = (event) => settle(event.data);
      worker.onerror = () => dropHead(new MetadataError('metadata worker failed'));
    }
    queue.push(pending);
    // The bytes are copied, not transferred: a restarted worker may need them again.
    worker.postMessage({ id: pending.id, bytes: pending.bytes });
    if (queue.length === 1) watchHead();
  }

  function parse(bytes: ArrayBuffer): Promise<ExifTags> {
    return new Promise((resolve, reject) => send({ id: ++nextId, bytes, resolve, reject }));
  }

  return { parse };
}
