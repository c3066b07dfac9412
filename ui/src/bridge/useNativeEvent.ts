import { useEffect, useRef } from "react";
import type { UnlistenFn } from "../shell";
import { onEvent, type EventName, type EventPayloads } from "./events";

/**
 * Runs `subscribe` on mount and calls its unsubscribe function at clean-up,
 * also when the subscription settles only after the component went away.
 */
export function useSubscription(subscribe: () => Promise<UnlistenFn>): void {
  const subscribeRef = useRef(subscribe);
  subscribeRef.current = subscribe;
  useEffect(() => {
    let active = true;
    let unlisten: UnlistenFn | undefined;
    subscribeRef
      .current()
      .then((off) => {
        if (active) unlisten = off;
        else off();
      })
      .catch(() => undefined);
    return () => {
      active = false;
      unlisten?.();
    };
  }, []);
}

/** Subscribes to a native event for the life of the component; the latest handler receives each payload. */
export function useNativeEvent<E extends EventName>(
  event: E,
  handler: (payload: EventPayloads[E]) => void,
): void {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  useSubscription(() => onEvent(event, (payload) => handlerRef.current(payload)));
}
