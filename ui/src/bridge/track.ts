// Temporary stand-in until the bridge's analytics call lands.
import { trackAnalyticsEvent } from "./commands";

export function track(event: string, data?: Record<string, unknown>): void {
  const payload = data && Object.keys(data).length > 0 ? data : null;
  trackAnalyticsEvent(event, payload).catch(() => undefined);
}
