import { useEffect, useEffectEvent } from "react";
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

/** Subscribes to a native event for the life of the component; the latest handler receives each payload. */
export function useNativeEvent<E extends EventName>(event: E, handler: (payload: EventPayloads[E]) => void): void {
  const onPayload = useEffectEvent(handler);
  useEffect(() => holdSubscription(onEvent(event, (payload) => onPayload(payload))), [event]);
}
