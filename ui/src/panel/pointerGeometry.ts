import type { Monitor, PhysicalPosition } from "../shell";

/** A point in logical pixels. */
export interface Point {
  x: number;
  y: number;
}

/**
 * The window's position in a drag, in physical pixels: the pointer's place on
 * the screen less the place in the window where it took hold at the press.
 * Nothing accumulates from one move to the next, and nothing depends on where
 * the window was believed to be, so a fast flick lands where the pointer is.
 */
export function dragPosition(cursor: PhysicalPosition, grab: Point, scale: number): PhysicalPosition {
  return { x: Math.round(cursor.x - grab.x * scale), y: Math.round(cursor.y - grab.y * scale) };
}

/** How far the pointer is from where it was pressed, in logical pixels. */
export function pointerDelta(cursor: PhysicalPosition, pressed: Point, scale: number): Point {
  return { x: cursor.x / scale - pressed.x, y: cursor.y / scale - pressed.y };
}

/**
 * How far the drag strip (the card's top edge) lies below the window's top, in
 * logical pixels: the panel's clear margin around its card.
 */
export const STRIP_TOP = 20;

/**
 * A drag's window position, held where the strip stays in reach: never above the
 * top of the monitor the pointer is on. A pointer on no known monitor holds nothing.
 */
export function keepStripOnScreen(
  position: PhysicalPosition,
  cursor: PhysicalPosition,
  monitors: readonly Monitor[],
  scale: number,
): PhysicalPosition {
  const monitor = monitors.find(
    (m) =>
      cursor.x >= m.position.x &&
      cursor.x < m.position.x + m.size.width &&
      cursor.y >= m.position.y &&
      cursor.y < m.position.y + m.size.height,
  );
  if (!monitor) return position;
  return { x: position.x, y: Math.max(position.y, Math.round(monitor.position.y - STRIP_TOP * scale)) };
}
