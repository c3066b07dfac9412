import { useCallback, useEffect, useRef, useState } from "react";
import { getAuthStatus, useNativeEvent, type AuthStatus } from "../bridge";

const SIGNED_OUT: AuthStatus = { logged_in: false, email: null };

export interface AuthStatusState {
  /** The last answer to arrive; null until the first one. A failed request counts as signed out. */
  status: AuthStatus | null;
  loading: boolean;
  refresh: () => Promise<void>;
}

/** The sign-in status: asked at mount, on every "auth-changed" and "auth-token-refreshed", and on demand. */
export function useAuthStatus(): AuthStatusState {
  const [status, setStatus] = useState<AuthStatus | null>(null);
  const [loading, setLoading] = useState(true);
  const mounted = useRef(true);

  // Loading is already set for the first request, at mount.
  const request = useCallback(async () => {
    let answer: AuthStatus;
    try {
      answer = await getAuthStatus();
    } catch {
      answer = SIGNED_OUT;
    }
    if (!mounted.current) return;
    setStatus(answer);
    setLoading(false);
  }, []);

  const refresh = useCallback(async () => {
    setLoading(true);
    await request();
  }, [request]);

  useEffect(() => {
    mounted.current = true;
    void request();
    return () => {
      mounted.current = false;
    };
  }, [request]);
  useNativeEvent("auth-changed", () => void refresh());
  useNativeEvent("auth-token-refreshed", () => void refresh());

  return { status, loading, refresh };
}
