// One asynchronous operation at a time: calls made while it runs join it instead of starting another.
import { useCallback, useState } from "react";
import { useMounted } from "./useMounted";

/** Wraps `start` so that a call made while an earlier one runs gets the same promise (its arguments unused).
 * The slot is cleared before any caller's own continuation runs, so a caller may start the next call at once. */
export function singleFlight<A extends unknown[], T>(start: (...args: A) => Promise<T>): (...args: A) => Promise<T> {
  let inFlight: Promise<T> | null = null;
  return (...args) => {
    if (inFlight) return inFlight;
    const call = start(...args);
    inFlight = call;
    const clear = () => {
      inFlight = null;
    };
    call.then(clear, clear);
    return call;
  };
}

/**
 * `operation` for a button: a press while it runs does nothing more, and
 * `busy` is true while it runs. A failure ends the run and is dropped; the
 * operation reports its own failures.
 */
export function useSingleFlight(operation: () => Promise<void>): [busy: boolean, start: () => void] {
  const [busy, setBusy] = useState(false);
  const mounted = useMounted();
  const [flight] = useState(() =>
    singleFlight(async (run: () => Promise<void>) => {
      setBusy(true);
      try {
        await run();
      } catch {
        // Dropped: the operation that failed shows its own outcome.
      } finally {
        if (mounted.current) setBusy(false);
      }
    }),
  );
  const start = useCallback(() => void flight(operation), [flight, operation]);
  return [busy, start];
}
