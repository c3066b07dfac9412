import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import { getCurrentWindow } from "../shell";
import { dragPosition, type Point } from "./pointerGeometry";

interface DragRecord {
  dragging: boolean;
  /** The press this drag started from. */
  gesture: number;
  /** Where in the window the pointer took hold, in logical pixels. */
  grab: Point;
  scale: number;
}

/**
 * Moves the frameless panel window by its top strip. Each move places the
 * window from the pointer's screen position as the native side reads it: the
 * events' own screen coordinates lag behind a window that is moving under them.
 */
export function useWindowDrag(): { onDragStart: (event: ReactMouseEvent) => void; isDragging: boolean } {
  const [isDragging, setIsDragging] = useState(false);
  const drag = useRef<DragRecord>({ dragging: false, gesture: 0, grab: { x: 0, y: 0 }, scale: 1 });
  // The press whose reads are still running; a release clears it, so a quick
  // click never leaves the window following the pointer.
  const pendingPress = useRef(0);
  const presses = useRef(0);

  const onDragStart = useCallback((event: ReactMouseEvent) => {
    event.preventDefault();
    setIsDragging(true);
    const press = ++presses.current;
    pendingPress.current = press;
    const grab = { x: event.clientX, y: event.clientY };
    void (async () => {
      try {
        const scale = await getCurrentWindow().scaleFactor();
        if (pendingPress.current !== press) return;
        pendingPress.current = 0;
        drag.current = { dragging: true, gesture: press, grab, scale };
      } catch {
        // No drag starts; the strip keeps its grabbing cursor until the release.
        if (pendingPress.current === press) pendingPress.current = 0;
      }
    })();
  }, []);

  useEffect(() => {
    const onMove = () => {
      const d = drag.current;
      if (!d.dragging) return;
      const win = getCurrentWindow();
      // Answers come in the order asked; one that arrives after the release still belongs to this drag.
      win
        .cursorPosition()
        .then((cursor) => {
          if (presses.current !== d.gesture) return;
          return win.setPosition(dragPosition(cursor, d.grab, d.scale));
        })
        .catch(() => undefined);
    };
    const onUp = () => {
      pendingPress.current = 0;
      if (drag.current.dragging) track("panel_dragged");
      drag.current.dragging = false;
      setIsDragging(false);
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
    };
  }, []);

  return { onDragStart, isDragging };
}
