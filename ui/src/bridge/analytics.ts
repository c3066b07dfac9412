// The front end's analytics call. Fire and forget: failures are dropped.
import { trackAnalyticsEvent } from "./commands";

export type TrackData = Record<string, unknown>;

/** Sends one analytics event; `data` goes out as null when absent or without own keys. */
export function track(event: string, data?: TrackData | null): void {
  const payload = data && Object.keys(data).length > 0 ? data : null;
  trackAnalyticsEvent(event, payload).catch(() => undefined);
}
