import { DOMParser, onErrorStopParsing } from '@xmldom/xmldom';
import type { XmlParser } from './metadata';

/** An XML parser for XMP where there is no DOMParser (a worker); it stops at the first markup error. */
export function xmlParser(): XmlParser {
  return new DOMParser({ onError: onErrorStopParsing });
}
