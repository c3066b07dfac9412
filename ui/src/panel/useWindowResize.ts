import { useEffect, useRef, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import { getCurrentWindow, LogicalPosition, LogicalSize } from "../shell";
import { pointerDelta, type Point } from "./pointerGeometry";
import { resizeGeometry, type Geometry, type ResizeDirection } from "./resizeGeometry";
import { useWindowGesture } from "./useWindowGesture";

interface Resize {
  direction: ResizeDirection;
  /** The pointer's screen position at the press, in logical pixels. */
  pressed: Point;
  start: Geometry;
  scale: number;
}

async function reportFinalSize(): Promise<void> {
  try {
    const win = getCurrentWindow();
    const [size, scale] = await Promise.all([win.outerSize(), win.scaleFactor()]);
    track("panel_resized", {
      width_px: Math.round(size.width / scale),
      height_px: Math.round(size.height / scale),
    });
  } catch {
    // Without the final size nothing is reported.
  }
}

/**
 * Resizes the frameless panel window by its corner handles, at most one
 * geometry change per animation frame (the latest pointer position wins).
 * The pointer's position comes from the native side at each move: the events'
 * own screen coordinates lag behind a window whose top or left edge moves.
 */
export function useWindowResize(): {
  onResizeStart: (event: ReactMouseEvent, direction: ResizeDirection) => void;
} {
  const frame = useRef<number | null>(null);
  const cancelFrame = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const press = useWindowGesture<Resize>({
    // After the release (or a newer press) a late answer changes nothing.
    lateMoves: "drop",
    move: (r, cursor, win) => {
      const delta = pointerDelta(cursor, r.pressed, r.scale);
      const next = resizeGeometry(r.start, r.direction, delta.x, delta.y);
      const moves = r.direction.includes("n") || r.direction.includes("w");
      cancelFrame();
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        // Sent in order; the shell applies them in the order they were called.
        if (moves) win.setPosition(new LogicalPosition(next.x, next.y)).catch(() => undefined);
        win.setSize(new LogicalSize(next.width, next.height)).catch(() => undefined);
      });
    },
    end: (resize) => {
      cancelFrame();
      if (resize) void reportFinalSize();
    },
  });

  const onResizeStart = (event: ReactMouseEvent, direction: ResizeDirection) => {
    event.preventDefault();
    event.stopPropagation();
    // Where in the window the handle was taken: with the window's position, the press on the screen.
    const { clientX, clientY } = event;
    press(async (win) => {
      const [position, size, scale] = await Promise.all([win.outerPosition(), win.outerSize(), win.scaleFactor()]);
      const start = {
        x: position.x / scale,
        y: position.y / scale,
        width: size.width / scale,
        height: size.height / scale,
      };
      return { direction, pressed: { x: start.x + clientX, y: start.y + clientY }, start, scale };
    });
  };

  return { onResizeStart };
}
