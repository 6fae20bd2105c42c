// An in-memory host for the page's unit tests: folders and files, a log of every call,
// calls made to fail, and writes that wait until the test completes them, in any order.
import { installHost, type FolderEntry, type HostBackend, type StartFolder } from 'library/host';
import { APP_NAME, VERSION } from 'library/identity';

type Command = keyof HostBackend;

export interface HostCall {
  command: Command;
  args: unknown[];
}

export interface HeldWrite {
  path: string;
  contents: string;
  complete(): void;
  fail(message?: string): void;
}

interface FailureRule {
  command: Command;
  path?: string;
  message: string;
  times: number;
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

function parentOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash <= 0 ? '/' : path.slice(0, slash);
}

export class FakeHost implements HostBackend {
  /** Files (bytes) and folders ('folder'), in creation order, which is the listing order. */
  readonly nodes = new Map<string, Uint8Array | 'folder'>();
  readonly calls: HostCall[] = [];
  /** While true, writeText waits in `held` until the test completes or fails it. */
  holdWrites = false;
  readonly held: HeldWrite[] = [];
  documentsFolder = '/home/user/Documents';
  osType = 'Linux';
  pickedFolder: string | null = null;
  startFolder: StartFolder | null = null;
  private failures: FailureRule[] = [];

  folder(path: string): this {
    this.nodes.set(path, 'folder');
    return this;
  }

  file(path: string, contents: string | Uint8Array): this {
    if (!this.nodes.has(parentOf(path))) this.folder(parentOf(path));
    this.nodes.set(path, typeof contents === 'string' ? new TextEncoder().encode(contents) : contents);
    return this;
  }

  /** A folder holding empty files of these names (and whatever else is added later). */
  photoFolder(path: string, names: string[]): this {
    this.folder(path);
    for (const name of names) this.file(`${path}/${name}`, '');
    return this;
  }

  bytes(path: string): Uint8Array | undefined {
    const node = this.nodes.get(path);
    return node instanceof Uint8Array ? node : undefined;
  }

  text(path: string): string | undefined {
    const bytes = this.bytes(path);
    return bytes && new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
  }

  /** Makes the command fail (for one path only, if given) the next `times` calls. */
  fail(command: Command, options: { path?: string; times?: number; message?: string } = {}): void {
    this.failures.push({
      command,
      path: options.path,
      times: options.times ?? Infinity,
      message: options.message ?? `${command} failed`,
    });
  }

  callsOf(command: Command): unknown[][] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  /** The texts written to one path, in the order the writes started. */
  writesTo(path: string): string[] {
    return this.callsOf('writeText')
      .filter(([target]) => target === path)
      .map(([, contents]) => contents as string);
  }

  private async enter(command: Command, args: unknown[]): Promise<void> {
    this.calls.push({ command, args });
    await Promise.resolve();
    const rule = this.failures.find((r) => r.command === command && r.times > 0 && (r.path === undefined || args.includes(r.path)));
    if (rule) {
      rule.times--;
      throw new Error(`${rule.message}: ${String(args[0])}`);
    }
  }

  async listFolder(path: string): Promise<FolderEntry[]> {
    await this.enter('listFolder', [path]);
    if (this.nodes.get(path) !== 'folder') throw new Error(`listFolder: no folder ${path}`);
    const entries: FolderEntry[] = [];
    for (const child of this.nodes.keys()) {
      if (child !== path && parentOf(child) === path) entries.push({ path: child, name: child.slice(child.lastIndexOf('/') + 1) });
    }
    return entries;
  }

  async readText(path: string): Promise<string> {
    await this.enter('readText', [path]);
    const bytes = this.bytes(path);
    if (!bytes) throw new Error(`readText: no file ${path}`);
    return strictUtf8.decode(bytes);
  }

  async readBytes(path: string): Promise<Uint8Array> {
    await this.enter('readBytes', [path]);
    const bytes = this.bytes(path);
    if (!bytes) throw new Error(`readBytes: no file ${path}`);
    return bytes.slice();
  }

  async writeText(path: string, contents: string): Promise<void> {
    await this.enter('writeText', [path, contents]);
    if (this.nodes.get(parentOf(path)) !== 'folder') throw new Error(`writeText: no folder for ${path}`);
    const apply = () => {
      this.nodes.set(path, new TextEncoder().encode(contents));
    };
    if (!this.holdWrites) return apply();
    await new Promise<void>((resolve, reject) => {
      const held: HeldWrite = {
        path,
        contents,
        complete: () => {
          this.held.splice(this.held.indexOf(held), 1);
          apply();
          resolve();
        },
        fail: (message = 'writeText failed') => {
          this.held.splice(this.held.indexOf(held), 1);
          reject(new Error(message));
        },
      };
      this.held.push(held);
    });
  }

  async copyFileTo(source: string, target: string): Promise<void> {
    await this.enter('copyFileTo', [source, target]);
    const bytes = this.bytes(source);
    if (!bytes) throw new Error(`copyFileTo: no file ${source}`);
    this.nodes.set(target, bytes.slice());
  }

  async pickFolder(defaultPath: string): Promise<string | null> {
    await this.enter('pickFolder', [defaultPath]);
    return this.pickedFolder;
  }

  async openWithDefaultApp(path: string): Promise<void> {
    await this.enter('openWithDefaultApp', [path]);
  }

  async getOsType(): Promise<string> {
    await this.enter('getOsType', []);
    return this.osType;
  }

  async getDocumentsFolder(): Promise<string> {
    await this.enter('getDocumentsFolder', []);
    return this.documentsFolder;
  }

  async getStartFolder(): Promise<StartFolder | null> {
    await this.enter('getStartFolder', []);
    return this.startFolder;
  }

  async getName(): Promise<string> {
    await this.enter('getName', []);
    return APP_NAME;
  }

  async getVersion(): Promise<string> {
    await this.enter('getVersion', []);
    return VERSION;
  }
}

/** Lets queued promises, Vue's watcher flush and unheld fake writes run to their end. */
export async function settle(): Promise<void> {
  // Frames too: a tag-file write makes its text after the frame that shows the change.
  for (let i = 0; i < 10; i++) await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

/** Installs a new fake host as the library's host and returns it. */
export function installFakeHost(): FakeHost {
  const host = new FakeHost();
  installHost(host);
  return host;
}
