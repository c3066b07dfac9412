import { useEffect, useRef, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import { useMounted } from "../hooks/useMounted";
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

/**
 * panel_resized with the window's logical size: `given`, a size the release itself has just given
 * the window (read back at once, the window would still answer the one before), else the size
 * read back.
 */
async function reportFinalSize(given: Geometry | null): Promise<void> {
  if (given) {
    track("panel_resized", { width_px: Math.round(given.width), height_px: Math.round(given.height) });
    return;
  }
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

/** The geometry of a gesture's latest move, waiting for the next animation frame. */
interface PendingFrame {
  id: number;
  owner: Resize;
  geometry: Geometry;
  apply: () => void;
}

/**
 * Resizes the frameless panel window by its corner handles, at most one
 * geometry change per animation frame (the latest pointer position wins).
 * The pointer's position comes from the native side at each move: the events'
 * own screen coordinates lag behind a window whose top or left edge moves.
 * The release waits for the moves before it and gives the window the geometry
 * of the last one at once: on a busy machine the frame or the answer of a move
 * may come later than the hand lets go, and the window still ends under the
 * pointer.
 */
export function useWindowResize(): {
  onResizeStart: (event: ReactMouseEvent, direction: ResizeDirection) => void;
} {
  const frame = useRef<PendingFrame | null>(null);
  const mounted = useMounted();
  const cancelFrame = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current.id);
    frame.current = null;
  };
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current.id);
    },
    [],
  );

  const press = useWindowGesture<Resize>({
    move: (r, cursor, win) => {
      const delta = pointerDelta(cursor, r.pressed, r.scale);
      const next = resizeGeometry(r.start, r.direction, delta.x, delta.y);
      const moves = r.direction.includes("n") || r.direction.includes("w");
      const apply = () => {
        frame.current = null;
        // Sent in order; the shell applies them in the order they were called.
        if (moves) win.setPosition(new LogicalPosition(next.x, next.y)).catch(() => undefined);
        win.setSize(new LogicalSize(next.width, next.height)).catch(() => undefined);
      };
      cancelFrame();
      frame.current = { id: requestAnimationFrame(apply), owner: r, geometry: next, apply };
    },
    end: (resize, moved) => {
      if (!resize) {
        cancelFrame();
        return;
      }
      void moved.then(() => {
        if (!mounted.current) return;
        // The last move's frame, when it has not run yet, runs now; a newer gesture's frame is its own.
        const pending = frame.current;
        if (pending !== null && pending.owner === resize) {
          cancelAnimationFrame(pending.id);
          pending.apply();
          return reportFinalSize(pending.geometry);
        }
        return reportFinalSize(null);
      });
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
