import { useCallback, useEffect, useRef, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import { getCurrentWindow, LogicalPosition, LogicalSize } from "../shell";
import { resizeGeometry, type Geometry, type ResizeDirection } from "./resizeGeometry";

interface ResizeRecord {
  resizing: boolean;
  direction: ResizeDirection;
  startX: number;
  startY: number;
  start: Geometry;
}

/**
 * Resizes the frameless panel window by its corner handles, at most one
 * geometry change per animation frame (the latest pointer position wins).
 */
export function useWindowResize(): {
  onResizeStart: (event: ReactMouseEvent, direction: ResizeDirection) => void;
} {
  const resize = useRef<ResizeRecord>({
    resizing: false,
    direction: "se",
    startX: 0,
    startY: 0,
    start: { x: 0, y: 0, width: 0, height: 0 },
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
    const { screenX, screenY } = event;
    void (async () => {
      try {
        const win = getCurrentWindow();
        const [position, size, scale] = await Promise.all([win.outerPosition(), win.outerSize(), win.scaleFactor()]);
        if (pendingPress.current !== press) return;
        pendingPress.current = 0;
        resize.current = {
          resizing: true,
          direction,
          startX: screenX,
          startY: screenY,
          start: {
            x: position.x / scale,
            y: position.y / scale,
            width: size.width / scale,
            height: size.height / scale,
          },
        };
      } catch {
        if (pendingPress.current === press) pendingPress.current = 0;
      }
    })();
  }, []);

  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      const r = resize.current;
      if (!r.resizing) return;
      const next = resizeGeometry(r.start, r.direction, event.screenX - r.startX, event.screenY - r.startY);
      const moves = r.direction.includes("n") || r.direction.includes("w");
      cancelFrame();
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        const win = getCurrentWindow();
        // Sent in order; the shell applies them in the order they were called.
        if (moves) win.setPosition(new LogicalPosition(next.x, next.y)).catch(() => undefined);
        win.setSize(new LogicalSize(next.width, next.height)).catch(() => undefined);
      });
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
