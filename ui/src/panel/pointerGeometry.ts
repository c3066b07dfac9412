import type { PhysicalPosition } from "../shell";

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
