import { useCallback, useEffect, useRef } from "react";
import { useNativeEvent } from "../../bridge/useNativeEvent";
import { useAuthError } from "./AuthErrorContext";

type Retry = () => Promise<void>;

export interface DeferredRetry {
  /**
   * Holds `retry` for a call the service refused for want of a sign-in
   * ("auth-required"). A token refresh within the grace period runs it at
   * once; otherwise the sign-in prompt appears and runs it after a sign-in.
   * A later call replaces the held retry and restarts the grace period.
   */
  defer: (retry: Retry) => void;
  /** Forgets the held retry, if any; nothing runs and no prompt appears. */
  cancel: () => void;
}

/**
 * A retry deferred while a token refresh may still arrive. Also on
 * "auth-changed" when `alsoOnAuthChanged`. Unmounting forgets it.
 */
export function useDeferredRetry(graceMs: number, { alsoOnAuthChanged = false } = {}): DeferredRetry {
  const { showAuthError } = useAuthError();
  const held = useRef<Retry | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  const cancel = useCallback(() => {
    held.current = null;
    stopTimer();
  }, [stopTimer]);
  useEffect(() => cancel, [cancel]);

  const defer = useCallback(
    (retry: Retry) => {
      held.current = retry;
      stopTimer();
      timer.current = setTimeout(() => {
        timer.current = null;
        const pending = held.current;
        if (!pending) return;
        held.current = null;
        showAuthError({ onSuccess: pending });
      }, graceMs);
    },
    [graceMs, showAuthError, stopTimer],
  );

  const rerun = () => {
    const pending = held.current;
    if (!pending) return;
    cancel();
    void pending();
  };
  useNativeEvent("auth-token-refreshed", rerun);
  useNativeEvent("auth-changed", () => {
    if (alsoOnAuthChanged) rerun();
  });

  return { defer, cancel };
}
