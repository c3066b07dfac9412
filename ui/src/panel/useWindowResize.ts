import { useCallback, useEffect, useRef, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import { getCurrentWindow, LogicalPosition, LogicalSize } from "../shell";
import { pointerDelta, type Point } from "./pointerGeometry";
import { resizeGeometry, type Geometry, type ResizeDirection } from "./resizeGeometry";

interface ResizeRecord {
  resizing: boolean;
  /** The press this resize started from. */
  gesture: number;
  direction: ResizeDirection;
  /** The pointer's screen position at the press, in logical pixels. */
  pressed: Point;
  start: Geometry;
  scale: number;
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
  const resize = useRef<ResizeRecord>({
    resizing: false,
    gesture: 0,
    direction: "se",
    pressed: { x: 0, y: 0 },
    start: { x: 0, y: 0, width: 0, height: 0 },
    scale: 1,
  });
  const frame = useRef<number | null>(null);
  const pendingPress = useRef(0);
  const presses = useRef(0);

  const cancelFrame = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };

  const onResizeStart = useCallback((event: ReactMouseEvent, direction: ResizeDirection) => {
    event.preventDefault();
    event.stopPropagation();
    const press = ++presses.current;
    pendingPress.current = press;
    // Where in the window the handle was taken: with the window's position, the press on the screen.
    const { clientX, clientY } = event;
    void (async () => {
      try {
        const win = getCurrentWindow();
        const [position, size, scale] = await Promise.all([win.outerPosition(), win.outerSize(), win.scaleFactor()]);
        if (pendingPress.current !== press) return;
        pendingPress.current = 0;
        const start = {
          x: position.x / scale,
          y: position.y / scale,
          width: size.width / scale,
          height: size.height / scale,
        };
        resize.current = {
          resizing: true,
          gesture: press,
          direction,
          pressed: { x: start.x + clientX, y: start.y + clientY },
          start,
          scale,
        };
      } catch {
        if (pendingPress.current === press) pendingPress.current = 0;
      }
    })();
  }, []);

  useEffect(() => {
    const onMove = () => {
      const r = resize.current;
      if (!r.resizing) return;
      const win = getCurrentWindow();
      win
        .cursorPosition()
        .then((cursor) => {
          // After the release (or a newer press) a late answer changes nothing.
          if (!resize.current.resizing || resize.current.gesture !== r.gesture) return;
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
        })
        .catch(() => undefined);
    };
    const onUp = () => {
      pendingPress.current = 0;
      const wasResizing = resize.current.resizing;
      resize.current.resizing = false;
      cancelFrame();
      if (!wasResizing) return;
      void (async () => {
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
      })();
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      cancelFrame();
    };
  }, []);

  return { onResizeStart };
}
