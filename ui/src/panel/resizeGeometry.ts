export type ResizeDirection = "nw" | "ne" | "sw" | "se";

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const MIN_WIDTH = 400;
export const MIN_HEIGHT = 300;

/**
 * The window's geometry after the pointer moved by (dx, dy) from where a
 * corner was pressed, in logical pixels. At the minimum size a handle on
 * the left or top edge stops moving that edge, so the opposite edge stays.
 */
export function resizeGeometry(start: Geometry, direction: ResizeDirection, dx: number, dy: number): Geometry {
  let { x, y, width, height } = start;
  if (direction.includes("n")) {
    y = start.y + dy;
    height = start.height - dy;
  }
  if (direction.includes("s")) height = start.height + dy;
  if (direction.includes("w")) {
    x = start.x + dx;
    width = start.width - dx;
  }
  if (direction.includes("e")) width = start.width + dx;
  if (width < MIN_WIDTH) {
    if (direction.includes("w")) x -= MIN_WIDTH - width;
    width = MIN_WIDTH;
  }
  if (height < MIN_HEIGHT) {
    if (direction.includes("n")) y -= MIN_HEIGHT - height;
    height = MIN_HEIGHT;
  }
  return { x, y, width, height };
}
