import { useCallback, useState } from "react";
import { login, logout, track } from "../bridge";
import { errorText } from "./errorText";

export interface SignIn {
  /** The last sign-in or sign-out error, cleared at the next attempt. */
  error: string | null;
  signIn: () => Promise<void>;
  signOut: () => Promise<void>;
}

/** Sign-in and sign-out; the status is refreshed after every attempt, whatever its outcome. */
export function useSignIn(refresh: () => Promise<void>): SignIn {
  const [error, setError] = useState<string | null>(null);
  const attempt = useCallback(
    async (call: () => Promise<unknown>) => {
      try {
        await call();
      } catch (e) {
        setError(errorText(e));
      }
      await refresh();
    },
    [refresh],
  );
  const signIn = useCallback(() => {
    setError(null);
    return attempt(login);
  }, [attempt]);
  const signOut = useCallback(() => {
    setError(null);
    track("logout");
    return attempt(logout);
  }, [attempt]);
  return { error, signIn, signOut };
}
