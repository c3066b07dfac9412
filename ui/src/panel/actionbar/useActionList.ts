import { useContext, useEffect, useRef, useState } from "react";
import { getActions } from "../../bridge/commands";
import { useAuthError } from "../prompts/AuthErrorContext";
import { useNetworkError } from "../prompts/NetworkErrorContext";
import { useNativeEvent } from "../../bridge/useNativeEvent";
import { cacheActions, cachedActions, sortBySnapshot, toActionItems, type ActionItem } from "./actionCache";
import { errorText } from "./errorText";
import { WarmUpContext } from "../warmUp";

const AUTH_GRACE_MS = 5000;

export interface ActionList {
  actions: ActionItem[];
  loading: boolean;
  /** Replaces the list in the bar and in the page-wide cache (a reorder). */
  reorder: (list: ActionItem[]) => void;
}

/**
 * The actions of this opening: the cached list at once, then the service's
 * list in the user's order. A failed fetch asks for a sign-in at once
 * ("unauthenticated"), after a grace period in which a token refresh may
 * still arrive ("auth-required"), or shows the lost connection.
 */
export function useActionList(): ActionList {
  const [actions, setActions] = useState<ActionItem[]>(cachedActions);
  const [loading, setLoading] = useState(true);
  const { showError, clearError } = useNetworkError();
  const { showAuthError } = useAuthError();
  const prompts = useRef({ showError, clearError, showAuthError });
  prompts.current = { showError, clearError, showAuthError };

  const warming = useContext(WarmUpContext);

  const deferred = useRef<(() => Promise<void>) | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  useEffect(() => {
    // The warm-up's drawing neither fetches nor fills the cache.
    if (warming) return;
    let alive = true;
    const snapshot = cachedActions().map((item) => item.id);

    const fetchActions = async (): Promise<void> => {
      let infos;
      try {
        infos = await getActions();
      } catch (error) {
        if (alive) failed(error);
        return;
      }
      if (!alive) return;
      const list = sortBySnapshot(toActionItems(infos), snapshot);
      cacheActions(list);
      setActions(list);
      setLoading(false);
      prompts.current.clearError();
    };

    const failed = (error: unknown) => {
      const text = errorText(error);
      if (text.includes("unauthenticated")) {
        prompts.current.showAuthError({ onSuccess: fetchActions });
      } else if (text.includes("auth-required")) {
        deferred.current = fetchActions;
        cancelTimer();
        timer.current = setTimeout(() => {
          timer.current = null;
          if (!deferred.current) return;
          deferred.current = null;
          prompts.current.showAuthError({ onSuccess: fetchActions });
        }, AUTH_GRACE_MS);
      } else {
        console.error("Failed to fetch actions:", error);
        cacheActions([]);
        setActions([]);
        setLoading(false);
        prompts.current.showError({
          title: "Connection Lost",
          message: "Check your network and try again.",
          onRetry: fetchActions,
        });
      }
    };

    void fetchActions();
    return () => {
      alive = false;
      deferred.current = null;
      cancelTimer();
    };
  }, [warming]);

  const rerunDeferred = () => {
    const retry = deferred.current;
    if (!retry) return;
    cancelTimer();
    deferred.current = null;
    void retry();
  };
  useNativeEvent("auth-token-refreshed", rerunDeferred);
  useNativeEvent("auth-changed", rerunDeferred);

  const reorder = (list: ActionItem[]) => {
    cacheActions(list);
    setActions(list);
  };

  return { actions, loading, reorder };
}
