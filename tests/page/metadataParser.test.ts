import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMetadataParser, type MetadataAnswer, type MetadataRequest, type ParserWorker } from 'library/metadataParser';
import { MetadataError } from 'library/exifTags';

// A worker that answers only when the test says so, like one busy on a slow file.
class HeldWorker implements ParserWorker {
  onmessage: ((event: MessageEvent<MetadataAnswer>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  received: MetadataRequest[] = [];
  terminated = false;
  postMessage(request: MetadataRequest) {
    this.received.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  answer(index: number, name: string) {
    const { id } = this.received[index];
    this.onmessage?.({ data: { id, tags: { Make: { value: name, description: name } } } } as unknown as MessageEvent<MetadataAnswer>);
  }
}

describe('createMetadataParser', () => {
  let workers: HeldWorker[];
  const start = () => {
    const worker = new HeldWorker();
    workers.push(worker);
    return worker;
  };
  beforeEach(() => {
    workers = [];
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('answers each file with its own result, in any order', async () => {
    const { parse } = createMetadataParser(start, 5000);
    const first = parse(new ArrayBuffer(1));
    const second = parse(new ArrayBuffer(2));
    workers[0].answer(1, 'second');
    workers[0].answer(0, 'first');
    expect(await first).toEqual({ Make: { value: 'first', description: 'first' } });
    expect(await second).toEqual({ Make: { value: 'second', description: 'second' } });
    expect(workers).toHaveLength(1);
  });

  it('fails a stuck file after the timeout and sends the queued ones to a new worker', async () => {
    const { parse } = createMetadataParser(start, 5000);
    const stuck = parse(new ArrayBuffer(1));
    const queued = parse(new ArrayBuffer(2));
    const failure = expect(stuck).rejects.toThrow(MetadataError);
    vi.advanceTimersByTime(5000);
    await failure;
    expect(workers[0].terminated).toBe(true);
    expect(workers[1].received.map((request) => request.bytes.byteLength)).toEqual([2]);
    workers[1].answer(0, 'queued');
    expect(await queued).toEqual({ Make: { value: 'queued', description: 'queued' } });
  });

  it('gives a file behind a slow one its own full time', async () => {
    const { parse } = createMetadataParser(start, 5000);
    const slow = parse(new ArrayBuffer(1));
    const next = parse(new ArrayBuffer(2));
    vi.advanceTimersByTime(4000);
    workers[0].answer(0, 'slow');
    await slow;
    vi.advanceTimersByTime(4000);
    workers[0].answer(1, 'next');
    expect(await next).toEqual({ Make: { value: 'next', description: 'next' } });
  });

  it('passes the reader failure on', async () => {
    const { parse } = createMetadataParser(start, 5000);
    const result = parse(new ArrayBuffer(1));
    workers[0].onmessage?.({ data: { id: workers[0].received[0].id, error: 'gif files carry none' } } as unknown as MessageEvent<MetadataAnswer>);
    await expect(result).rejects.toThrow('gif files carry none');
  });
});
