/**
 * Of the buttons at the end of a sideways-scrolling row that lie outside its
 * visible part, the index of the one nearest the row's start; null when the
 * last button is visible. A button is hidden when its horizontal centre lies
 * outside the row's visible span.
 */
export function firstHiddenOfTrailingRun(row: HTMLElement, buttons: readonly HTMLElement[]): number | null {
  const view = row.getBoundingClientRect();
  let first: number | null = null;
  for (let i = buttons.length - 1; i >= 0; i--) {
    const box = buttons[i].getBoundingClientRect();
    const centre = (box.left + box.right) / 2;
    if (centre >= view.left && centre <= view.right) break;
    first = i;
  }
  return first;
}
