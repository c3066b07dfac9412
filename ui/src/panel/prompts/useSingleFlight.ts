import { useCallback, useRef, useState } from "react";
import { useMounted } from "../../hooks/useMounted";

/**
 * Runs an asynchronous operation at most once at a time: calls while one is
 * running are ignored. `busy` is true while it runs. A failure ends the run
 * and is dropped; the operation reports its own failures.
 */
export function useSingleFlight(operation: () => Promise<void>): [busy: boolean, start: () => void] {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const mounted = useMounted();

  const start = useCallback(() => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    void (async () => {
      try {
        await operation();
      } catch {
        // Dropped: the operation that failed shows its own outcome.
      } finally {
        running.current = false;
        if (mounted.current) setBusy(false);
      }
    })();
  }, [operation, mounted]);

  return [busy, start];
}
