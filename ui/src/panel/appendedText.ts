/**
 * Shows `text` in `view`, which held `shown` until now: a text that continues
 * the shown one only appends its new end, so the page lays out just that piece
 * instead of the whole text again. Returns what the view shows now.
 */
export function showAppended(view: HTMLElement, shown: string, text: string): string {
  if (text === shown) return shown;
  if (shown !== "" && text.startsWith(shown)) view.append(text.slice(shown.length));
  else view.textContent = text;
  return text;
}
