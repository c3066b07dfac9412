import { useCallback, useEffect, useEffectEvent, useState } from "react";
import { isMac } from "../../bridge/platform";
import type { ActionItem } from "./actionCache";

const FLASH_MS = 150;

/** The action a key press highlights: a new object per press, so a press of the same key is a new flash too. */
interface Flash {
  id: string;
}

/**
 * Mod+1 to Mod+9: highlights the N-th action for a moment, then runs it.
 * Shift and Option are not examined; digit 0 and positions beyond the list
 * do nothing.
 */
export function useKeyboardRun(
  actions: readonly ActionItem[],
  isStreaming: boolean,
  run: (id: string) => void,
): { flashId: string | null; handleKeyDown: (event: KeyboardEvent) => void } {
  const [flash, setFlash] = useState<Flash | null>(null);
  const runFlashed = useEffectEvent((id: string) => run(id));

  // The run follows the highlight; a newer press or the bar closing drops it.
  useEffect(() => {
    if (flash === null) return;
    const timer = setTimeout(() => {
      setFlash(null);
      runFlashed(flash.id);
    }, FLASH_MS);
    return () => clearTimeout(timer);
  }, [flash]);

  const handleKeyDown = useCallback(
    (event: KeyboardEvent) => {
      if (isStreaming) return;
      if (!(isMac ? event.metaKey : event.ctrlKey)) return;
      if (!event.code.startsWith("Digit")) return;
      const n = Number(event.code.slice("Digit".length));
      if (!Number.isInteger(n) || n < 1 || n > actions.length) return;
      event.preventDefault();
      const id = actions[n - 1].id;
      setFlash({ id });
    },
    [actions, isStreaming],
  );

  return { flashId: flash?.id ?? null, handleKeyDown };
}
