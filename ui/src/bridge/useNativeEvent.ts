import { useEffect, useRef } from "react";
import type { UnlistenFn } from "../shell";
import { onEvent, type EventName, type EventPayloads } from "./events";

/**
 * Holds a subscription that is still being made: the returned function
 * unsubscribes now, or as soon as the subscription exists.
 */
export function holdSubscription(pending: Promise<UnlistenFn>): UnlistenFn {
  let released = false;
  let unlisten: UnlistenFn | undefined;
  pending
    .then((off) => {
      if (released) off();
      else unlisten = off;
    })
    .catch(() => undefined);
  return () => {
    released = true;
    unlisten?.();
  };
}

/** Runs `subscribe` on mount and unsubscribes at clean-up. */
export function useSubscription(subscribe: () => Promise<UnlistenFn>): void {
  const subscribeRef = useRef(subscribe);
  subscribeRef.current = subscribe;
  useEffect(() => holdSubscription(subscribeRef.current()), []);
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
