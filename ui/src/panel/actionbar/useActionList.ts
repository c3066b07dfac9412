import { useContext, useEffect, useEffectEvent, useState } from "react";
import { getActions } from "../../bridge/commands";
import { useAuthError } from "../prompts/AuthErrorContext";
import { useNetworkError } from "../prompts/NetworkErrorContext";
import { useDeferredRetry } from "../prompts/useDeferredRetry";
import { cacheActions, cachedActions, sortBySnapshot, toActionItems, type ActionItem } from "./actionCache";
import { errorText } from "./errorText";
import { PanelOpenContext } from "../openContext";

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
  const deferred = useDeferredRetry(AUTH_GRACE_MS, { alsoOnAuthChanged: true });

  const open = useContext(PanelOpenContext);

  const loaded = useEffectEvent((list: ActionItem[]) => {
    cacheActions(list);
    setActions(list);
    setLoading(false);
    clearError();
  });

  const failed = useEffectEvent((error: unknown, retry: () => Promise<void>) => {
    const text = errorText(error);
    if (text.includes("unauthenticated")) {
      showAuthError({ onSuccess: retry });
    } else if (text.includes("auth-required")) {
      deferred.defer(retry);
    } else {
      console.error("Failed to fetch actions:", error);
      cacheActions([]);
      setActions([]);
      setLoading(false);
      showError({
        title: "Connection Lost",
        message: "Check your network and try again.",
        onRetry: retry,
      });
    }
  });

  useEffect(() => {
    // A content that waits for its opening neither fetches nor fills the cache.
    if (!open) return;
    let alive = true;
    const snapshot = cachedActions().map((item) => item.id);

    const fetchActions = async (): Promise<void> => {
      let infos;
      try {
        infos = await getActions();
      } catch (error) {
        if (alive) failed(error, fetchActions);
        return;
      }
      if (alive) loaded(sortBySnapshot(toActionItems(infos), snapshot));
    };

    void fetchActions();
    return () => {
      alive = false;
    };
  }, [open]);

  const reorder = (list: ActionItem[]) => {
    cacheActions(list);
    setActions(list);
  };

  return { actions, loading, reorder };
}
