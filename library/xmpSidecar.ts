// One XMP sidecar's text: the labels it holds, and the same text with a photo's labels merged in.
//
// Sidecars are shared with other photo programs, so the merge changes only our properties
// (dc:subject, xmp:Label and the pixlore: ones) and copies everything else from the original text:
// every node the merge does not touch is written back as the bytes it was read from, located by
// the parser's line and column of each node. When those positions cannot be trusted, the whole
// document is written by the serializer instead (same content, tags laid out anew).
import { DOMParser, onErrorStopParsing, XMLSerializer, type Document, type Element, type Node } from '@xmldom/xmldom';
import { COLOR_PALETTE } from './palettes';

export const XMP_NS = {
  x: 'adobe:ns:meta/',
  rdf: 'http://www.w3.org/1999/02/22-rdf-syntax-ns#',
  dc: 'http://purl.org/dc/elements/1.1/',
  xmp: 'http://ns.adobe.com/xap/1.0/',
  pixlore: 'http://ns.pixlore.org/xmp/1.0/',
} as const;

const XMLNS = 'http://www.w3.org/2000/xmlns/';

/** xmp:Label's English names of the colour palette, in palette order. */
export const COLOR_LABEL_NAMES: readonly string[] = Object.freeze(['Red', 'Orange', 'Yellow', 'Lime', 'Green']);

/** The xmp:Label name of a palette colour; null for no colour or one outside the palette. */
export function colorLabelName(color: string | null | undefined): string | null {
  const index = typeof color === 'string' ? COLOR_PALETTE.indexOf(color) : -1;
  return index < 0 ? null : COLOR_LABEL_NAMES[index];
}

/** The palette colour an xmp:Label names, in any case; null when it names none of ours. */
export function colorOfLabel(label: string): string | null {
  const index = COLOR_LABEL_NAMES.findIndex((name) => name.toLowerCase() === label.trim().toLowerCase());
  return index < 0 ? null : COLOR_PALETTE[index];
}

/** What a sidecar says about its photo. */
export interface SidecarReading {
  /** dc:subject's keywords, in order, without empty ones. */
  keywords: string[];
  /** xmp:Label as written, or null. */
  label: string | null;
  /** pixlore:Emoji, or null when absent or not a whole number. */
  emoji: number | null;
}

/** The labels written for one photo: tags, the xmp:Label name and the emoji's code point. */
export interface SidecarLabels {
  tags: readonly string[];
  label: string | null;
  emoji: number | null;
}

export type Refusal = { reason: string };

// ---- parsing ----

interface Packet {
  doc: Document;
  rdf: Element;
  descriptions: Element[];
  /** The text given to the parser: the sidecar without a leading byte-order mark. */
  body: string;
  bom: string;
}

function elementChildren(node: Node): Element[] {
  const children: Element[] = [];
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === child.ELEMENT_NODE) children.push(child as Element);
  }
  return children;
}

function isNamed(node: Node, ns: string, local: string): boolean {
  return node.nodeType === node.ELEMENT_NODE && node.namespaceURI === ns && (node as Element).localName === local;
}

function parsePacket(text: string): Packet | Refusal {
  const bom = text.startsWith('\ufeff') ? '\ufeff' : '';
  const body = text.slice(bom.length);
  let doc: Document;
  try {
    doc = new DOMParser({ onError: onErrorStopParsing }).parseFromString(body, 'application/xml');
  } catch (err) {
    return { reason: `it is not well-formed XML (${err instanceof Error ? err.message.split('\n')[0] : String(err)})` };
  }
  // XMP has no document type; one could only make the text mean something else.
  if (doc.doctype) return { reason: 'it holds a document type declaration' };
  const root = doc.documentElement;
  if (!root) return { reason: 'it is not well-formed XML (no root element)' };
  let rdf: Element | undefined;
  if (isNamed(root, XMP_NS.rdf, 'RDF')) rdf = root;
  else if (isNamed(root, XMP_NS.x, 'xmpmeta') || isNamed(root, XMP_NS.x, 'xapmeta')) {
    rdf = elementChildren(root).find((child) => isNamed(child, XMP_NS.rdf, 'RDF'));
  }
  if (!rdf) return { reason: 'it is not XMP (no x:xmpmeta holding rdf:RDF)' };
  const descriptions = elementChildren(rdf).filter((child) => isNamed(child, XMP_NS.rdf, 'Description'));
  return { doc, rdf, descriptions, body, bom };
}

// A property of the descriptions: the element children and attributes that hold it.
interface Occurrence {
  description: Element;
  element?: Element;
  attribute?: string;
}

function occurrences(packet: Packet, ns: string, local: string): Occurrence[] {
  const found: Occurrence[] = [];
  for (const description of packet.descriptions) {
    const attribute = description.getAttributeNodeNS(ns, local);
    if (attribute) found.push({ description, attribute: attribute.value });
    for (const child of elementChildren(description)) {
      if (isNamed(child, ns, local)) found.push({ description, element: child });
    }
  }
  return found;
}

function simpleValue(occurrence: Occurrence | undefined): string | null {
  if (!occurrence) return null;
  if (occurrence.attribute !== undefined) return occurrence.attribute;
  const element = occurrence.element as Element;
  // A simple property holds text only; one with structure is not a value we can use.
  return elementChildren(element).length === 0 ? (element.textContent ?? '') : null;
}

// The items of an rdf:Bag, rdf:Seq or rdf:Alt held by the property's element.
function arrayValue(occurrence: Occurrence | undefined): string[] {
  const items: string[] = [];
  if (!occurrence?.element) return items;
  for (const container of elementChildren(occurrence.element)) {
    if (!['Bag', 'Seq', 'Alt'].some((kind) => isNamed(container, XMP_NS.rdf, kind))) continue;
    for (const li of elementChildren(container)) {
      if (!isNamed(li, XMP_NS.rdf, 'li')) continue;
      const value = elementChildren(li).find((child) => isNamed(child, XMP_NS.rdf, 'value')) ?? li;
      if (elementChildren(value).length === 0) items.push(value.textContent ?? '');
    }
  }
  return items;
}

function emojiValue(text: string | null): number | null {
  if (text === null || !/^\s*\d{1,7}\s*$/.test(text)) return null;
  const code = Number(text);
  return code > 0 && code <= 0x10ffff ? code : null;
}

/** Reads a sidecar's keywords, label and emoji; a text that is not XMP is refused with the reason. */
export function readSidecar(text: string): SidecarReading | Refusal {
  const packet = parsePacket(text);
  return 'reason' in packet ? packet : readPacket(packet);
}

function readPacket(packet: Packet): SidecarReading {
  return {
    keywords: arrayValue(occurrences(packet, XMP_NS.dc, 'subject')[0]).filter((keyword) => keyword !== ''),
    label: simpleValue(occurrences(packet, XMP_NS.xmp, 'Label')[0]),
    emoji: emojiValue(simpleValue(occurrences(packet, XMP_NS.pixlore, 'Emoji')[0])),
  };
}

// ---- where each node came from ----

// Offsets into the parsed text: where each node starts and ends, and for an element with
// children where its start tag ends and its end tag starts.
interface Span {
  start: number;
  end: number;
  contentStart?: number;
  contentEnd?: number;
}

function isSpace(char: string | undefined): boolean {
  return char === ' ' || char === '\n' || char === '\r' || char === '\t';
}

class SourceMap {
  private readonly spans = new Map<Node, Span>();
  private readonly lineStarts: number[] = [0];
  /** False once any position failed a check: then nothing is copied from the source. */
  trusted = true;

  constructor(
    private readonly text: string,
    root: Node,
  ) {
    for (let i = 0; i < text.length; i++) if (text[i] === '\n') this.lineStarts.push(i + 1);
    // A carriage return alone ends a line for the parser but not here.
    if (/\r(?!\n)/.test(text)) this.trusted = false;
    else this.measure(root, this.text.length);
  }

  span(node: Node): Span | undefined {
    return this.trusted ? this.spans.get(node) : undefined;
  }

  slice(from: number, to: number): string {
    return this.text.slice(from, to);
  }

  private startOf(node: Node): number {
    const { lineNumber, columnNumber } = node as Node & { lineNumber?: number; columnNumber?: number };
    if (!lineNumber || !columnNumber || lineNumber > this.lineStarts.length) {
      this.trusted = false;
      return 0;
    }
    return this.lineStarts[lineNumber - 1] + columnNumber - 1;
  }

  // `end` is where the node's last sibling ends, or its parent's content.
  private measure(parent: Node, end: number): void {
    const children: Node[] = [];
    for (let child = parent.firstChild; child; child = child.nextSibling) children.push(child);
    const starts = children.map((child) => this.startOf(child));
    children.forEach((child, i) => {
      if (!this.trusted) return;
      let childEnd = i + 1 < children.length ? starts[i + 1] : end;
      if (child.nodeType === child.ELEMENT_NODE) {
        // The document's last element may be followed by spaces that are no node.
        if (parent.nodeType === parent.DOCUMENT_NODE) {
          while (childEnd > starts[i] && isSpace(this.text[childEnd - 1])) childEnd--;
        }
        this.measureElement(child as Element, starts[i], childEnd);
      } else {
        this.spans.set(child, { start: starts[i], end: childEnd });
      }
    });
  }

  private measureElement(element: Element, start: number, end: number): void {
    const name = element.tagName;
    if (!this.text.startsWith(`<${name}`, start) || this.text[end - 1] !== '>') {
      this.trusted = false;
      return;
    }
    const span: Span = { start, end };
    if (element.firstChild) {
      // The end tag: "</", the name, spaces, ">".
      let at = end - 2;
      while (at > start && isSpace(this.text[at])) at--;
      at -= name.length + 1;
      if (!this.text.startsWith(`</${name}`, at)) {
        this.trusted = false;
        return;
      }
      span.contentEnd = at;
      span.contentStart = this.startOf(element.firstChild);
      if (this.text[span.contentStart - 1] !== '>') {
        this.trusted = false;
        return;
      }
      this.measure(element, at);
    }
    this.spans.set(element, span);
  }
}

// ---- writing ----

const escapeText = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escapeAttribute = (text: string) =>
  escapeText(text).replace(/"/g, '&quot;').replace(/\t/g, '&#9;').replace(/\n/g, '&#10;').replace(/\r/g, '&#13;');

function startTag(element: Element, selfClosing: boolean): string {
  let tag = `<${element.tagName}`;
  for (let i = 0; i < element.attributes.length; i++) {
    const attribute = element.attributes.item(i);
    if (attribute) tag += ` ${attribute.name}="${escapeAttribute(attribute.value)}"`;
  }
  return tag + (selfClosing ? '/>' : '>');
}

// Writes the document: nodes that were not touched as the bytes they were read from.
class Writer {
  constructor(
    private readonly source: SourceMap,
    private readonly touched: Set<Node>,
    private readonly attributesChanged: Set<Node>,
  ) {}

  node(node: Node): string {
    const span = this.source.span(node);
    if (span && !this.touched.has(node)) return this.source.slice(span.start, span.end);
    switch (node.nodeType) {
      case node.ELEMENT_NODE:
        return this.element(node as Element, span);
      case node.TEXT_NODE:
        return escapeText(node.nodeValue ?? '');
      default:
        return new XMLSerializer().serializeToString(node);
    }
  }

  private element(element: Element, span: Span | undefined): string {
    if (!element.firstChild) return startTag(element, true);
    const open =
      span?.contentStart !== undefined && !this.attributesChanged.has(element)
        ? this.source.slice(span.start, span.contentStart)
        : startTag(element, false);
    const close =
      span?.contentEnd !== undefined ? this.source.slice(span.contentEnd, span.end) : `</${element.tagName}>`;
    let content = '';
    for (let child: Node | null = element.firstChild; child; child = child.nextSibling) content += this.node(child);
    return open + content + close;
  }
}

// The changes to one packet, recorded as they are made to its document.
class Edit {
  readonly touched = new Set<Node>();
  readonly attributesChanged = new Set<Node>();

  // Measured before anything is removed: the layout the sidecar came with.
  private readonly indents = new Map<Node, string>();

  // Measured before the first change: where each node of the original text starts and ends.
  private readonly source: SourceMap;

  constructor(readonly packet: Packet) {
    this.source = new SourceMap(packet.body, packet.doc);
    for (const description of packet.descriptions) this.indentOf(description);
  }

  private touch(node: Node | null): void {
    for (let at = node; at; at = at.parentNode) this.touched.add(at);
  }

  remove(occurrence: Occurrence, ns: string, local: string): void {
    const { description, element } = occurrence;
    if (element) {
      // Its indentation goes with it.
      const before = element.previousSibling;
      if (before?.nodeType === before?.TEXT_NODE && /^\s*$/.test(before?.nodeValue ?? '')) description.removeChild(before as Node);
      description.removeChild(element);
    } else {
      description.removeAttributeNS(ns, local);
      this.attributesChanged.add(description);
    }
    this.touch(description);
  }

  /** Adds `element` as the last property of `description`, indented like the others. */
  append(description: Element, element: Element): void {
    const doc = this.packet.doc;
    const indent = this.indentOf(description);
    const last = description.lastChild;
    const trailing = last?.nodeType === last?.TEXT_NODE && /^\s*$/.test(last?.nodeValue ?? '') ? last : null;
    description.insertBefore(doc.createTextNode(`\n${indent}`), trailing);
    description.insertBefore(element, trailing);
    if (!trailing) description.appendChild(doc.createTextNode(`\n${indent.slice(0, -1)}`));
    this.touch(description);
  }

  indentOf(description: Element): string {
    const known = this.indents.get(description);
    if (known !== undefined) return known;
    const indent = this.measureIndent(description);
    this.indents.set(description, indent);
    return indent;
  }

  private measureIndent(description: Element): string {
    for (let child = description.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === child.TEXT_NODE && /^\s*\n[ \t]*$/.test(child.nodeValue ?? '') && child.nextSibling) {
        return (child.nodeValue ?? '').slice((child.nodeValue ?? '').lastIndexOf('\n') + 1);
      }
    }
    let depth = 1;
    for (let at = description.parentNode; at && at.nodeType === at.ELEMENT_NODE; at = at.parentNode) depth++;
    return ' '.repeat(depth);
  }

  /** An element of `ns` named `local` under `parent`, with a declaration where the prefix is not in scope. */
  element(parent: Element, ns: string, preferredPrefix: string, local: string): Element {
    const bound = parent.lookupPrefix(ns);
    const prefix = bound && parent.lookupNamespaceURI(bound) === ns ? bound : preferredPrefix;
    const element = this.packet.doc.createElementNS(ns, `${prefix}:${local}`);
    if (parent.lookupNamespaceURI(prefix) !== ns) element.setAttributeNS(XMLNS, `xmlns:${prefix}`, ns);
    return element;
  }

  addDescription(): Element {
    const { doc, rdf } = this.packet;
    const description = this.element(rdf, XMP_NS.rdf, 'rdf', 'Description');
    const rdfPrefix = description.prefix ?? 'rdf';
    description.setAttributeNS(XMP_NS.rdf, `${rdfPrefix}:about`, '');
    const indent = ' '.repeat(2);
    const last = rdf.lastChild;
    const trailing = last?.nodeType === last?.TEXT_NODE && /^\s*$/.test(last?.nodeValue ?? '') ? last : null;
    rdf.insertBefore(doc.createTextNode(`\n${indent}`), trailing);
    rdf.insertBefore(description, trailing);
    if (!trailing) rdf.appendChild(doc.createTextNode('\n '));
    this.packet.descriptions.push(description);
    this.touch(description);
    return description;
  }

  text(): string {
    const source = this.source;
    const root = this.packet.doc.documentElement as Element;
    const span = source.span(root);
    if (!span) return this.packet.bom + new XMLSerializer().serializeToString(this.packet.doc);
    const writer = new Writer(source, this.touched, this.attributesChanged);
    return this.packet.bom + source.slice(0, span.start) + writer.node(root) + source.slice(span.end, this.packet.body.length);
  }

  serialized(): string {
    return this.packet.bom + new XMLSerializer().serializeToString(this.packet.doc);
  }
}

const EMPTY_SIDECAR = `<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:pixlore="http://ns.pixlore.org/xmp/1.0/"/>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>
`;

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((item, i) => item === b[i]);

function withoutDuplicates(items: Iterable<string>): string[] {
  return [...new Set(items)];
}

interface Property {
  ns: string;
  prefix: string;
  local: string;
  /** The wanted value: a list for a bag, a text, or null to have none. */
  value: string[] | string | null;
}

/** The sidecar's new text: `existing` (null for a new sidecar) with the labels merged in. */
export function mergeSidecar(existing: string | null, labels: SidecarLabels): { text: string; changed: boolean } | Refusal {
  try {
    return merge(existing, labels);
  } catch (err) {
    // Writing walks the tree by recursion: a sidecar nested thousands deep is no photo's.
    if (err instanceof RangeError) return { reason: 'its elements are nested too deeply' };
    throw err;
  }
}

function merge(existing: string | null, labels: SidecarLabels): { text: string; changed: boolean } | Refusal {
  const packet = parsePacket(existing ?? EMPTY_SIDECAR);
  if ('reason' in packet) return packet;
  const edit = new Edit(packet);

  // Keywords we wrote before and no longer want go; those of other programs stay.
  const subject = occurrences(packet, XMP_NS.dc, 'subject');
  const ourBefore = new Set(arrayValue(occurrences(packet, XMP_NS.pixlore, 'Tags')[0]));
  const theirs = arrayValue(subject[0]).filter((keyword) => !ourBefore.has(keyword));
  const keywords = withoutDuplicates([...theirs, ...labels.tags]);
  // A label we wrote before goes with our colour; another program's stays until we set one.
  const labelBefore = simpleValue(occurrences(packet, XMP_NS.xmp, 'Label')[0]);
  const ourLabelBefore = simpleValue(occurrences(packet, XMP_NS.pixlore, 'Color')[0]);
  const label = labels.label ?? (labelBefore !== null && labelBefore !== ourLabelBefore ? labelBefore : null);

  const properties: Property[] = [
    { ns: XMP_NS.dc, prefix: 'dc', local: 'subject', value: keywords.length > 0 ? keywords : null },
    { ns: XMP_NS.xmp, prefix: 'xmp', local: 'Label', value: label },
    { ns: XMP_NS.pixlore, prefix: 'pixlore', local: 'Tags', value: labels.tags.length > 0 ? withoutDuplicates(labels.tags) : null },
    // Not "Label": exiftool's -XMP:Label would name it beside xmp:Label.
    { ns: XMP_NS.pixlore, prefix: 'pixlore', local: 'Color', value: labels.label },
    { ns: XMP_NS.pixlore, prefix: 'pixlore', local: 'Emoji', value: labels.emoji === null ? null : String(labels.emoji) },
  ];
  // Ours go where the keywords are, else into the first description.
  const home = () => subject[0]?.description ?? packet.descriptions[0] ?? edit.addDescription();

  for (const property of properties) {
    const found = occurrences(packet, property.ns, property.local);
    const current = Array.isArray(property.value) ? arrayValue(found[0]) : simpleValue(found[0]);
    const kept =
      found.length === 1 &&
      (Array.isArray(property.value)
        ? found[0].element !== undefined && sameList(current as string[], property.value)
        : current === property.value);
    if (kept || (found.length === 0 && property.value === null)) continue;
    const description = found[0]?.description ?? home();
    for (const occurrence of found) edit.remove(occurrence, property.ns, property.local);
    if (property.value === null) continue;
    const element = edit.element(description, property.ns, property.prefix, property.local);
    edit.append(description, element);
    if (Array.isArray(property.value)) fillBag(edit, element, property.value, edit.indentOf(description));
    else element.appendChild(packet.doc.createTextNode(property.value));
  }

  // Nothing of ours to change: the sidecar stays as it is.
  if (existing !== null && edit.touched.size === 0) return { text: existing, changed: false };
  const wanted: SidecarReading = { keywords: keywords.filter((k) => k !== ''), label, emoji: labels.emoji };
  const serialized = edit.serialized();
  // The text copied from the source must parse to exactly the edited document, else the
  // serializer's text is written; either must read back as the labels meant.
  for (const text of [edit.text(), serialized]) {
    const back = parsePacket(text);
    if ('reason' in back || new XMLSerializer().serializeToString(back.doc) !== serialized.slice(packet.bom.length)) continue;
    if (sameReading(readPacket(back), wanted)) return { text, changed: text !== existing };
  }
  return { reason: 'its labels could not be merged' };
}

// Children are made in place, so the rdf: prefix of the ancestors is found and not declared again.
function fillBag(edit: Edit, property: Element, items: readonly string[], indent: string): void {
  const doc = edit.packet.doc;
  property.appendChild(doc.createTextNode(`\n${indent} `));
  const bag = property.appendChild(edit.element(property, XMP_NS.rdf, 'rdf', 'Bag')) as Element;
  property.appendChild(doc.createTextNode(`\n${indent}`));
  for (const item of items) {
    bag.appendChild(doc.createTextNode(`\n${indent}  `));
    const li = bag.appendChild(edit.element(bag, XMP_NS.rdf, 'rdf', 'li')) as Element;
    li.appendChild(doc.createTextNode(item));
  }
  bag.appendChild(doc.createTextNode(`\n${indent} `));
}

function sameReading(a: SidecarReading, b: SidecarReading): boolean {
  return sameList(a.keywords, b.keywords) && a.label === b.label && a.emoji === b.emoji;
}
