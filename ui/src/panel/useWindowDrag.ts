import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import { getCurrentWindow } from "../shell";

interface DragRecord {
  dragging: boolean;
  startX: number;
  startY: number;
  windowX: number;
  windowY: number;
}

/** Moves the frameless panel window by its top strip. */
export function useWindowDrag(): { onDragStart: (event: ReactMouseEvent) => void; isDragging: boolean } {
  const [isDragging, setIsDragging] = useState(false);
  const drag = useRef<DragRecord>({ dragging: false, startX: 0, startY: 0, windowX: 0, windowY: 0 });
  // The press whose geometry reads are still running; a release clears it,
  // so a quick click never leaves the window following the pointer.
  const pendingPress = useRef(0);
  const presses = useRef(0);

  const onDragStart = useCallback((event: ReactMouseEvent) => {
    event.preventDefault();
    setIsDragging(true);
    const press = ++presses.current;
    pendingPress.current = press;
    const { screenX, screenY } = event;
    void (async () => {
      try {
        const win = getCurrentWindow();
        const [position, scale] = await Promise.all([win.outerPosition(), win.scaleFactor()]);
        if (pendingPress.current !== press) return;
        pendingPress.current = 0;
        drag.current = {
          dragging: true,
          startX: screenX,
          startY: screenY,
          windowX: position.x / scale,
          windowY: position.y / scale,
        };
      } catch {
        // No drag starts; the strip keeps its grabbing cursor until the release.
        if (pendingPress.current === press) pendingPress.current = 0;
      }
    })();
  }, []);

  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      const d = drag.current;
      if (!d.dragging) return;
      const ratio = window.devicePixelRatio || 1;
      const x = Math.round((d.windowX + event.screenX - d.startX) * ratio);
      const y = Math.round((d.windowY + event.screenY - d.startY) * ratio);
      getCurrentWindow()
        .setPosition({ x, y })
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
