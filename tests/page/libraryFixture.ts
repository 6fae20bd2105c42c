// A fresh "photos" store on a fake host, opened on one folder, for tests of the store's operations.
import { createPinia, setActivePinia } from 'pinia';
import { installHost } from 'library/host';
import { usePhotosStore, type PhotosStore } from 'library/store';
import { FakeHost, settle } from './fakeHost';

export interface OpenedLibrary {
  host: FakeHost;
  store: PhotosStore;
  /** The texts written to the open folder's tag file since the folder was opened. */
  writes(): string[];
}

/** Opens `folder` holding photos of these names and, if given, this tag file text. */
export async function openLibrary(folder: string, names: string[], tagFile?: string): Promise<OpenedLibrary> {
  const host = new FakeHost().photoFolder(folder, names);
  if (tagFile !== undefined) host.file(`${folder}/.pixlore`, tagFile);
  installHost(host);
  setActivePinia(createPinia());
  const store = usePhotosStore();
  await store.loadPhotos(folder);
  await settle();
  const before = host.writesTo(`${folder}/.pixlore`).length;
  return { host, store, writes: () => host.writesTo(`${folder}/.pixlore`).slice(before) };
}

export function namesOf(photos: readonly { name: string }[]): string[] {
  return photos.map((photo) => photo.name);
}

export function selectedNames(store: PhotosStore): string[] {
  return namesOf(store.state.photos.filter((photo) => photo.selected));
}

/** Runs the calls as one batch and lets the automatic saves finish. */
export async function batch(calls: () => void): Promise<void> {
  calls();
  await settle();
}
