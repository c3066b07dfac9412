import { invoke } from "./invoke";

export interface ShellEvent<T> {
  event: string;
  payload: T;
}
export type EventCallback<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

const handlers = new Map<string, Set<EventCallback<unknown>>>();

function deliver(event: string, payload: unknown): void {
  for (const handler of [...(handlers.get(event) ?? [])]) handler({ event, payload });
}

if (typeof window !== "undefined") window.__LEXORIN_EVENT__ = deliver;

/** Subscribes to an event sent to any target; resolves to its unsubscribe function. */
export async function listen<T>(event: string, callback: EventCallback<T>): Promise<UnlistenFn> {
  await invoke("plugin:event|listen", { event });
  const handler = callback as EventCallback<unknown>;
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  set.add(handler);
  return () => {
    const current = handlers.get(event);
    if (!current?.delete(handler)) return;
    if (current.size === 0) handlers.delete(event);
    invoke("plugin:event|unlisten", { event }).catch(() => undefined);
  };
}
