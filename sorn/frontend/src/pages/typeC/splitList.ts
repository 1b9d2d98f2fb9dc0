// A comma-separated box as a list: pieces trimmed, empty pieces dropped,
// order and repeats kept.
export function splitList(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}
