import { useEffect, useState } from "react";
import type { FeatureFlags } from "../bridge";
import { cachedFeatureFlags, fetchFeatureFlags } from "./featureFlags";

export interface FeatureFlagsState {
  flags: FeatureFlags | null;
  loading: boolean;
  error: string | null;
}

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The page's flags: from the cache, else fetched on mount. */
export function useFeatureFlags(): FeatureFlagsState {
  const [state, setState] = useState<FeatureFlagsState>(() => {
    const flags = cachedFeatureFlags();
    return { flags, loading: flags === null, error: null };
  });
  const missing = state.flags === null;
  useEffect(() => {
    if (!missing) return;
    let active = true;
    // With the cache filled meanwhile this resolves at once, without a native call.
    fetchFeatureFlags().then(
      (flags) => {
        if (active) setState({ flags, loading: false, error: null });
      },
      (error: unknown) => {
        if (active) setState({ flags: null, loading: false, error: errorText(error) });
      },
    );
    return () => {
      active = false;
    };
    // Once per mount: `missing` only turns false after a success, and a failure is retried by the
    // next component that asks, not by this one.
  }, [missing]);
  return state;
}

/**
 * One flag with its default: the default while loading, after a failure, or
 * when the flag is missing or null; else the service's value.
 */
export function useFeatureFlag<T>(name: string, defaultValue: T): { value: T; loading: boolean } {
  const { flags, loading } = useFeatureFlags();
  if (loading) return { value: defaultValue, loading: true };
  if (!flags || !Object.hasOwn(flags, name)) return { value: defaultValue, loading: false };
  const value = flags[name];
  if (value === null || value === undefined) return { value: defaultValue, loading: false };
  // The service decides the flag's type; the caller's default names the one it expects.
  return { value: value as T, loading: false };
}
