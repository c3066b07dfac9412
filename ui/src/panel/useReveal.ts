import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { painted } from "./frames";

declare global {
  interface Window {
    /**
     * Called by the native shell each time it shows the window; resolves once the page has painted
     * what that showing's context drew. The context comes after the call, or before it when the
     * window was shown before the page could listen (it then takes the context as it starts).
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
  /** Called when the window goes: a delivery no showing has waited for is then of no use. */
  gone: () => void;
}

/** The native shell's wait for the page to paint a showing's content before the window appears. */
export function useReveal(): Reveal {
  const [animateEntry, setAnimateEntry] = useState(false);
  const [deliveries, setDeliveries] = useState(0);
  const animate = useRef(false);
  const waiting = useRef<Array<() => void>>([]);
  // A delivery that came before the showing's call: painted, or about to be, for that showing.
  const unclaimed = useRef(false);

  useEffect(() => {
    window.__LEXORIN_REVEAL__ = (animateNext) => {
      animate.current = animateNext;
      // Already drawn, without the entry animation: the window shows it as it is.
      if (unclaimed.current) {
        unclaimed.current = false;
        return painted();
      }
      return new Promise<void>((resolve) => waiting.current.push(resolve));
    };
    return () => {
      delete window.__LEXORIN_REVEAL__;
    };
  }, []);

  // At the commit that drew the delivery: the next frame paints it.
  useLayoutEffect(() => {
    const due = waiting.current.splice(0);
    if (due.length > 0) void painted().then(() => due.forEach((resolve) => resolve()));
  }, [deliveries]);

  const delivered = useCallback(() => {
    if (waiting.current.length === 0) unclaimed.current = true;
    setAnimateEntry(animate.current);
    setDeliveries((n) => n + 1);
  }, []);
  const gone = useCallback(() => {
    unclaimed.current = false;
  }, []);
  return { animateEntry, delivered, gone };
}
