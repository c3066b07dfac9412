import { useEffect, useEffectEvent, useRef } from "react";
import { getCurrentWindow, type AppWindow, type PhysicalPosition } from "../shell";

/** Reads what a gesture needs at its press; it starts once the read answers, unless released first. */
export type GestureStart<S> = (win: AppWindow) => Promise<S>;

export interface WindowGesture<S> {
  /** Each pointer move, with the pointer's screen position as the native side reads it. */
  move: (state: S, cursor: PhysicalPosition, win: AppWindow) => void;
  /**
   * The release; `state` is null when no gesture had started. `moved` resolves once every move
   * made before the release has been handed to `move` (or dropped by a newer press).
   */
  end: (state: S | null, moved: Promise<void>) => void;
}

interface Active<S> {
  press: number;
  state: S;
}

/**
 * A press-move-release gesture on the frameless window. The press starts an
 * asynchronous read; moves and the release are followed on the page's
 * window, so the pointer may leave the element pressed. Each move asks the
 * native side where the pointer is; an answer that arrives after the release
 * still belongs to its gesture (the pointer stood there before the release),
 * unless a newer press has begun.
 */
export function useWindowGesture<S>({ move: onMove, end: onEnd }: WindowGesture<S>): (start: GestureStart<S>) => void {
  const active = useRef<Active<S> | null>(null);
  // The press whose read is still running; a release clears it, so a quick
  // click never starts a gesture.
  const pendingPress = useRef(0);
  const presses = useRef(0);
  // The moves of the current gesture whose answers are still due.
  const moves = useRef<Promise<void>>(Promise.resolve());

  const move = useEffectEvent(onMove);
  const end = useEffectEvent(onEnd);

  useEffect(() => {
    const onPointerMove = () => {
      const g = active.current;
      if (!g) return;
      const win = getCurrentWindow();
      // Answers come in the order asked.
      const answered = win
        .cursorPosition()
        .then((cursor) => {
          if (presses.current === g.press) move(g.state, cursor, win);
        })
        .catch(() => undefined);
      moves.current = Promise.all([moves.current, answered]).then(() => undefined);
    };
    const onUp = () => {
      pendingPress.current = 0;
      const g = active.current;
      active.current = null;
      end(g ? g.state : null, moves.current);
    };
    window.addEventListener("mousemove", onPointerMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onPointerMove);
      window.removeEventListener("mouseup", onUp);
    };
  }, []);

  return (start: GestureStart<S>) => {
    const press = ++presses.current;
    pendingPress.current = press;
    moves.current = Promise.resolve();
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
