import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { frames } from "./frames";

declare global {
  interface Window {
    /**
     * Called by the native shell each time it shows the window, before that showing's context
     * arrives; resolves once the page has painted what the next delivery of a context drew.
     * `animate`: whether the screen blends the window with what lies behind, so that an entry
     * animation can be seen at all.
     */
    __LEXORIN_REVEAL__?: (animate: boolean) => Promise<void>;
  }
}

export interface Reveal {
  /** Whether the current opening plays its entry animation. */
  animateEntry: boolean;
  /** Called by each delivery of a context, in the same update as what it draws. */
  delivered: () => void;
}

/** The native shell's wait for the page to paint a showing's content before the window appears. */
export function useReveal(): Reveal {
  const [animateEntry, setAnimateEntry] = useState(false);
  const [deliveries, setDeliveries] = useState(0);
  const animate = useRef(false);
  const waiting = useRef<Array<() => void>>([]);

  useEffect(() => {
    window.__LEXORIN_REVEAL__ = (animateNext) => {
      animate.current = animateNext;
      return new Promise<void>((resolve) => waiting.current.push(resolve));
    };
    return () => {
      delete window.__LEXORIN_REVEAL__;
    };
  }, []);

  // At the commit that drew the delivery: two frames later it has been painted.
  useLayoutEffect(() => {
    const due = waiting.current.splice(0);
    if (due.length > 0) void frames(2).then(() => due.forEach((resolve) => resolve()));
  }, [deliveries]);

  const delivered = useCallback(() => {
    setAnimateEntry(animate.current);
    setDeliveries((n) => n + 1);
  }, []);
  return { animateEntry, delivered };
}
