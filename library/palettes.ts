import type { EmojiLabel } from './types';

export const EMOJI_PALETTE: readonly EmojiLabel[] = Object.freeze([
  { text: 'rofl', code: 129315 },
  { text: 'smiling', code: 128519 },
  { text: 'zany', code: 129322 },
  { text: 'swear', code: 129324 },
  { text: 'shit', code: 128169 },
  { text: 'thumbup', code: 128077 },
  { text: 'thumbdown', code: 128078 },
  { text: 'ok', code: 128076 },
]);

/** Red, orange, yellow, lime, green: the keys 1 to 5 apply them in this order. */
export const COLOR_PALETTE: readonly string[] = Object.freeze(['f44336', 'ff9800', 'ffeb3b', 'cddc39', '4caf50']);

export function getEmojiCode(text: string): number | null {
  return EMOJI_PALETTE.find((row) => row.text === text)?.code ?? null;
}

/** An emoji label is drawn as the one character of its code point. */
export function emojiChar(code: number): string {
  return String.fromCodePoint(code);
}
