// Facts of one opening, reported when it closes, and the analytics of openings.
import { track, type SelectionContext } from "../bridge";
import type { CloseMethod, Outcome } from "./lifecycle";

export interface OpeningRecord {
  outcome: Outcome;
  actionId: string | null;
  openedAt: number;
  closeMethod: CloseMethod;
}

export const freshRecord = (openedAt = 0): OpeningRecord => ({
  outcome: "dismissed",
  actionId: null,
  openedAt,
  closeMethod: "blur",
});

export function trackCaptureFailed(ctx: SelectionContext): void {
  track("text_capture_failed", {
    source_app: ctx.source_app ?? "unknown",
    method_attempted: ctx.capture_method ?? "unknown",
    error: ctx.capture_error,
  });
}

export function trackShortcutFailed(error: string): void {
  track("text_capture_failed", { error, source_app: "unknown", capture_method: "all_failed" });
}

export function trackOpenedWithContext(ctx: SelectionContext): void {
  track("panel_opened", {
    source_app: ctx.source_app ?? "unknown",
    text_length: ctx.text.length,
    capture_method: ctx.capture_method ?? "unknown",
    report_os: true,
  });
}

export function trackOpenedWithoutSelection(lastText: string): void {
  track("panel_opened", {
    source_app: "no_selection",
    text_length: lastText.length,
    capture_method: lastText !== "" ? "last_text" : "none",
    report_os: true,
  });
}

export function trackClosed(record: OpeningRecord, now: number): void {
  track("panel_closed", {
    outcome: record.outcome,
    action_id: record.actionId,
    dwell_ms: now - record.openedAt,
    close_method: record.closeMethod,
  });
}
