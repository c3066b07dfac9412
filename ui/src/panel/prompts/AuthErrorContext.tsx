import {
  createContext,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { login } from "../../bridge/commands";
import { track } from "../../bridge/analytics";

export interface AuthErrorRecord {
  onSuccess?: () => Promise<void>;
}

export interface AuthErrorValue {
  isVisible: boolean;
  showAuthError: (record?: AuthErrorRecord) => void;
  hideAuthError: () => void;
  /** Signs in; rejects with the login's error text when it fails, leaving the prompt up. */
  onSignIn: () => Promise<void>;
}

const AuthErrorContext = createContext<AuthErrorValue | null>(null);

export function AuthErrorProvider({ children }: { children: ReactNode }) {
  const [record, setRecord] = useState<AuthErrorRecord | null>(null);

  const showAuthError = useCallback((next?: AuthErrorRecord) => {
    track("error_shown", { error_type: "auth_required" });
    setRecord(next ?? {});
  }, []);

  const hideAuthError = useCallback(() => setRecord(null), []);

  // The prompt as last drawn. A sign-in runs the follow-up of the prompt on
  // screen when it succeeds, also when that prompt replaced another while the
  // browser was open.
  const drawn = useRef<AuthErrorRecord | null>(null);
  useLayoutEffect(() => {
    drawn.current = record;
  }, [record]);

  const onSignIn = useCallback(async () => {
    await login();
    const removed = drawn.current;
    drawn.current = null;
    setRecord(null);
    if (removed?.onSuccess) await removed.onSuccess();
  }, []);

  const value = useMemo(
    () => ({ isVisible: record !== null, showAuthError, hideAuthError, onSignIn }),
    [record, showAuthError, hideAuthError, onSignIn],
  );
  return <AuthErrorContext.Provider value={value}>{children}</AuthErrorContext.Provider>;
}

export function useAuthError(): AuthErrorValue {
  const value = useContext(AuthErrorContext);
  if (!value) throw new Error("useAuthError must be used within an AuthErrorProvider");
  return value;
}
