// The native events and their payloads.
import { listen, type UnlistenFn } from "../shell";
import type { LlmChunkPayload, SelectionContext, ShortcutTriggeredPayload } from "./types";

export interface EventPayloads {
  "shortcut-triggered-with-text": SelectionContext;
  "shortcut-triggered": ShortcutTriggeredPayload;
  "llm-chunk": LlmChunkPayload;
  "auth-token-refreshed": null;
  "auth-changed": null;
  "appearance-changed": string;
  "check-for-updates": null;
}

export type EventName = keyof EventPayloads;

export function onEvent<E extends EventName>(
  event: E,
  handler: (payload: EventPayloads[E]) => void,
): Promise<UnlistenFn> {
  return listen<EventPayloads[E]>(event, (e) => handler(e.payload));
}
