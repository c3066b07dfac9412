import { useCallback, useEffect, useRef, useState } from "react";
import { isMac } from "../../bridge/platform";
import type { ActionItem } from "./actionCache";

const FLASH_MS = 150;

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
  const [flashId, setFlashId] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ actions, isStreaming, run });
  latest.current = { actions, isStreaming, run };

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  const handleKeyDown = useCallback((event: KeyboardEvent) => {
    const { actions: list, isStreaming: streaming } = latest.current;
    if (streaming) return;
    if (!(isMac ? event.metaKey : event.ctrlKey)) return;
    if (!event.code.startsWith("Digit")) return;
    const n = Number(event.code.slice("Digit".length));
    if (!Number.isInteger(n) || n < 1 || n > list.length) return;
    event.preventDefault();
    const id = list[n - 1].id;
    if (timer.current !== null) clearTimeout(timer.current);
    setFlashId(id);
    timer.current = setTimeout(() => {
      timer.current = null;
      setFlashId(null);
      latest.current.run(id);
    }, FLASH_MS);
  }, []);

  return { flashId, handleKeyDown };
}
