import type { MouseEvent as ReactMouseEvent } from "react";
import type { ResizeDirection } from "./resizeGeometry";

const HANDLES: Array<{ direction: ResizeDirection; place: string; cursor: string }> = [
  { direction: "nw", place: "-top-2 -left-2", cursor: "cursor-nwse-custom" },
  { direction: "ne", place: "-top-2 -right-2", cursor: "cursor-nesw-custom" },
  { direction: "sw", place: "-bottom-2 -left-2", cursor: "cursor-nesw-custom" },
  { direction: "se", place: "-right-2 -bottom-2", cursor: "cursor-nwse-custom" },
];

/** Four 16 px squares centred on the surface's corners. */
export function ResizeHandles({
  onResizeStart,
}: {
  onResizeStart: (event: ReactMouseEvent, direction: ResizeDirection) => void;
}) {
  return (
    <>
      {HANDLES.map(({ direction, place, cursor }) => (
        <div
          key={direction}
          data-testid={`resize-${direction}`}
          aria-hidden="true"
          onMouseDown={(event) => onResizeStart(event, direction)}
          className={`absolute z-30 h-4 w-4 ${place} ${cursor}`}
        />
      ))}
    </>
  );
}
