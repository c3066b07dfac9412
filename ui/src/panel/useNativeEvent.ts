import { useEffect, useRef } from "react";
import { onEvent, type EventName, type EventPayloads } from "../bridge/events";

/**
 * Subscribes to a native event while the component is mounted. The handler
 * may change between renders; the subscription stays.
 */
export function useNativeEvent<E extends EventName>(event: E, handler: (payload: EventPayloads[E]) => void): void {
  const latest = useRef(handler);
  latest.current = handler;

  useEffect(() => {
    let off: (() => void) | null = null;
    let gone = false;
    onEvent(event, (payload) => latest.current(payload))
      .then((unlisten) => {
        if (gone) unlisten();
        else off = unlisten;
      })
      .catch(() => undefined);
    return () => {
      gone = true;
      off?.();
    };
  }, [event]);
}
