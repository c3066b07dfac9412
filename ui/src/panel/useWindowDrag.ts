import { useState, type MouseEvent as ReactMouseEvent } from "react";
import { track } from "../bridge/analytics";
import type { Monitor } from "../shell";
import { dragPosition, keepStripOnScreen, type Point } from "./pointerGeometry";
import { useWindowGesture } from "./useWindowGesture";

interface Drag {
  /** Where in the window the pointer took hold, in logical pixels. */
  grab: Point;
  scale: number;
  /** The screen's monitors at the press; none when they could not be read. */
  monitors: Monitor[];
}

/**
 * Moves the frameless panel window by its top strip. Each move places the
 * window from the pointer's screen position as the native side reads it: the
 * events' own screen coordinates lag behind a window that is moving under them.
 * The strip never goes above the top of the pointer's monitor, where no pointer
 * could take it again.
 */
export function useWindowDrag(): { onDragStart: (event: ReactMouseEvent) => void; isDragging: boolean } {
  const [isDragging, setIsDragging] = useState(false);
  const press = useWindowGesture<Drag>({
    move: ({ grab, scale, monitors }, cursor, win) => {
      const position = keepStripOnScreen(dragPosition(cursor, grab, scale), cursor, monitors, scale);
      win.setPosition(position).catch(() => undefined);
    },
    end: (drag) => {
      if (drag) track("panel_dragged");
      setIsDragging(false);
    },
  });

  const onDragStart = (event: ReactMouseEvent) => {
    event.preventDefault();
    // Without the scale no drag starts; the strip keeps its grabbing cursor until the release.
    setIsDragging(true);
    const grab = { x: event.clientX, y: event.clientY };
    press(async (win) => {
      const [scale, monitors] = await Promise.all([win.scaleFactor(), win.availableMonitors().catch(() => [])]);
      return { grab, scale, monitors };
    });
  };

  return { onDragStart, isDragging };
}
