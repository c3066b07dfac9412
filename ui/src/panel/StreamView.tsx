import { useLayoutEffect, useRef, type Ref, type RefObject } from "react";
import { showAppended } from "./appendedText";

interface StreamViewProps {
  text: string;
  viewRef: RefObject<HTMLDivElement | null>;
  className: string;
  onScroll: () => void;
}

/**
 * A streaming result, read-only: each new frame's text is appended to what is
 * shown. A text area would lay out its whole value again on every change,
 * which grows with the result and holds up the pieces still coming in.
 */
export function StreamView({ text, viewRef, className, onScroll }: StreamViewProps) {
  const shown = useRef("");
  useLayoutEffect(() => {
    const view = viewRef.current;
    if (view) shown.current = showAppended(view, shown.current, text);
  }, [viewRef, text]);
  return (
    <div
      ref={viewRef as Ref<HTMLDivElement>}
      data-testid="stream-view"
      role="textbox"
      aria-multiline="true"
      aria-readonly="true"
      tabIndex={-1}
      onScroll={onScroll}
      className={className}
    />
  );
}
