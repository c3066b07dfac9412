import { resizeGeometry, type ResizeDirection } from "./resizeGeometry";

const START = { x: 100, y: 50, width: 600, height: 400 };
const right = (g: { x: number; width: number }) => g.x + g.width;
const bottom = (g: { y: number; height: number }) => g.y + g.height;

describe("resize arithmetic", () => {
  it.each<[ResizeDirection, number, number, { x: number; y: number; width: number; height: number }]>([
    ["se", 51.4, 20, { x: 100, y: 50, width: 651.4, height: 420 }],
    ["nw", -10, -20, { x: 90, y: 30, width: 610, height: 420 }],
    ["ne", 30, 40, { x: 100, y: 90, width: 630, height: 360 }],
    ["sw", 30, 40, { x: 130, y: 50, width: 570, height: 440 }],
  ])("%s by (%d, %d) follows the pointer", (direction, dx, dy, expected) => {
    expect(resizeGeometry(START, direction, dx, dy)).toEqual(expected);
  });

  // Far past the minimum inwards: 400 by 300, with the opposite edges fixed.
  it.each<[ResizeDirection, number, number, { x: number; y: number }]>([
    ["nw", 900, 900, { x: 300, y: 150 }],
    ["ne", -900, 900, { x: 100, y: 150 }],
    ["sw", 900, -900, { x: 300, y: 50 }],
    ["se", -900, -900, { x: 100, y: 50 }],
  ])("%s inward past the minimum stops at 400 by 300", (direction, dx, dy, origin) => {
    const g = resizeGeometry(START, direction, dx, dy);
    expect(g).toEqual({ ...origin, width: 400, height: 300 });
    if (direction.includes("w")) expect(right(g)).toBe(right(START));
    if (direction.includes("n")) expect(bottom(g)).toBe(bottom(START));
    if (direction.includes("e")) expect(g.x).toBe(START.x);
    if (direction.includes("s")) expect(g.y).toBe(START.y);
  });

  it("the top-right handle keeps the left edge, and the bottom edge at the minimum height", () => {
    const g = resizeGeometry(START, "ne", 25, 250);
    expect(g.x).toBe(100);
    expect(right(g)).toBe(725);
    expect(g.height).toBe(300);
    expect(bottom(g)).toBe(450);
  });
});
