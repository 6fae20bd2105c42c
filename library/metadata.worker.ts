// Parses photo metadata off the page's thread, so a malformed file cannot freeze the window.
import { readMetadata } from './metadata';
import { xmlParser } from './xmlParser';
import type { MetadataRequest, MetadataAnswer } from './metadataParser';

self.onmessage = (event: MessageEvent<MetadataRequest>) => {
  const { id, bytes } = event.data;
  let answer: MetadataAnswer;
  try {
    // Workers have no DOMParser of their own for the XMP packets.
    answer = { id, tags: readMetadata(bytes, xmlParser()) };
  } catch (error) {
    answer = { id, error: (error as Error).message };
  }
  self.postMessage(answer);
};
