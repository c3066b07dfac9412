import { useEffect, useEffectEvent, useRef } from "react";
import { getCurrentWindow, type AppWindow, type PhysicalPosition } from "../shell";

/**
 * What a pointer answer that arrives after the release does: "apply" it (a
 * drag's last answers still belong to it) or "drop" it (a resize stops at the
 * release). A newer press drops it either way.
 */
export type LateMoves = "apply" | "drop";

/** Reads what a gesture needs at its press; it starts once the read answers, unless released first. */
export type GestureStart<S> = (win: AppWindow) => Promise<S>;

export interface WindowGesture<S> {
  /** Each pointer move, with the pointer's screen position as the native side reads it. */
  move: (state: S, cursor: PhysicalPosition, win: AppWindow) => void;
  /** The release; `state` is null when no gesture had started. */
  end: (state: S | null) => void;
  lateMoves: LateMoves;
}

interface Active<S> {
  press: number;
  state: S;
}

/**
 * A press-move-release gesture on the frameless window. The press starts an
 * asynchronous read; moves and the release are followed on the page's
 * window, so the pointer may leave the element pressed.
 */
export function useWindowGesture<S>({
  move: onMove,
  end: onEnd,
  lateMoves,
}: WindowGesture<S>): (start: GestureStart<S>) => void {
  const active = useRef<Active<S> | null>(null);
  // The press whose read is still running; a release clears it, so a quick
  // click never starts a gesture.
  const pendingPress = useRef(0);
  const presses = useRef(0);

  const move = useEffectEvent(onMove);
  const end = useEffectEvent(onEnd);

  useEffect(() => {
    const onPointerMove = () => {
      const g = active.current;
      if (!g) return;
      const win = getCurrentWindow();
      // Answers come in the order asked.
      win
        .cursorPosition()
        .then((cursor) => {
          const stillOurs = lateMoves === "apply" ? presses.current === g.press : active.current === g;
          if (stillOurs) move(g.state, cursor, win);
        })
        .catch(() => undefined);
    };
    const onUp = () => {
      pendingPress.current = 0;
      const g = active.current;
      active.current = null;
      end(g ? g.state : null);
    };
    window.addEventListener("mousemove", onPointerMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onPointerMove);
      window.removeEventListener("mouseup", onUp);
    };
  }, [lateMoves]);

  return (start: GestureStart<S>) => {
    const press = ++presses.current;
    pendingPress.current = press;
    void (async () => {
      try {
        const state = await start(getCurrentWindow());
        if (pendingPress.current !== press) return;
        pendingPress.current = 0;
        active.current = { press, state };
      } catch {
        if (pendingPress.current === press) pendingPress.current = 0;
      }
    })();
  };
}
