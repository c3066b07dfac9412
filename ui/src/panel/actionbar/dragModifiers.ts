import type { Modifier } from "@dnd-kit/core";

// The two movement limits of the overflow list, written here to avoid a
// further package for four lines each.

/** Rows move up and down only. */
export const restrictToVerticalAxis: Modifier = ({ transform }) => ({ ...transform, x: 0 });

/** A row never leaves the list's element. */
export const restrictToParentElement: Modifier = ({ transform, draggingNodeRect, containerNodeRect }) => {
  if (!draggingNodeRect || !containerNodeRect) return transform;
  const next = { ...transform };
  if (draggingNodeRect.top + next.y <= containerNodeRect.top) {
    next.y = containerNodeRect.top - draggingNodeRect.top;
  } else if (draggingNodeRect.bottom + next.y >= containerNodeRect.top + containerNodeRect.height) {
    next.y = containerNodeRect.top + containerNodeRect.height - draggingNodeRect.bottom;
  }
  if (draggingNodeRect.left + next.x <= containerNodeRect.left) {
    next.x = containerNodeRect.left - draggingNodeRect.left;
  } else if (draggingNodeRect.right + next.x >= containerNodeRect.left + containerNodeRect.width) {
    next.x = containerNodeRect.left + containerNodeRect.width - draggingNodeRect.right;
  }
  return next;
};
