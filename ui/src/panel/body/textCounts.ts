/** Words: the pieces of the trimmed text between runs of white space. */
export function countWords(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
}

/** Characters, in UTF-16 code units like every length the panel reports. */
export function countChars(text: string): number {
  return text.length;
}
