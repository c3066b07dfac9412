import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { track } from "../../bridge/analytics";

export interface NetworkErrorRecord {
  title: string;
  message: string;
  onRetry?: () => Promise<void>;
}

export interface NetworkErrorValue {
  error: NetworkErrorRecord | null;
  showError: (record: NetworkErrorRecord) => void;
  clearError: () => void;
  retry: () => Promise<void>;
}

const NetworkErrorContext = createContext<NetworkErrorValue | null>(null);

export function NetworkErrorProvider({ children }: { children: ReactNode }) {
  const [error, setError] = useState<NetworkErrorRecord | null>(null);
  // Retry reads the record through a mirror so a retry started from an old
  // render still runs whatever record is current.
  const current = useRef<NetworkErrorRecord | null>(null);

  const showError = useCallback((record: NetworkErrorRecord) => {
    track("error_shown", { error_type: "network", title: record.title });
    current.current = record;
    setError(record);
  }, []);

  const clearError = useCallback(() => {
    current.current = null;
    setError(null);
  }, []);

  const retry = useCallback(async () => {
    const onRetry = current.current?.onRetry;
    if (onRetry) await onRetry();
  }, []);

  const value = useMemo(() => ({ error, showError, clearError, retry }), [error, showError, clearError, retry]);
  return <NetworkErrorContext.Provider value={value}>{children}</NetworkErrorContext.Provider>;
}

export function useNetworkError(): NetworkErrorValue {
  const value = useContext(NetworkErrorContext);
  if (!value) throw new Error("useNetworkError must be used within a NetworkErrorProvider");
  return value;
}
