import { useCallback, useEffect, useEffectEvent, useRef, useState, type ComponentType } from "react";
import {
  consumePendingContext,
  hideApp,
  holdSubscription,
  setKeepWindow,
  useNativeEvent,
  type SelectionContext,
} from "../bridge";
import { getCurrentWindow } from "../shell";
import type { CloseMethod, Outcome, PanelBodyProps } from "./lifecycle";
import {
  freshRecord,
  trackCaptureFailed,
  trackClosed,
  trackOpenedWithContext,
  trackOpenedWithoutSelection,
  trackShortcutFailed,
} from "./openingRecord";
import { PanelProviders as PanelBody } from "./PanelProviders";
import { useWarmUp, WarmBody } from "./warmUp";

const closedContext: SelectionContext = { text: "", editable: false };

async function windowIsVisible(): Promise<boolean> {
  try {
    return await getCurrentWindow().isVisible();
  } catch {
    return false;
  }
}

async function hideWindow(): Promise<void> {
  try {
    await getCurrentWindow().hide();
  } catch {
    // The panel closes all the same.
  }
}

interface PanelAppProps {
  /** The content mounted while the panel is open. */
  Body?: ComponentType<PanelBodyProps>;
}

/**
 * Root of the panel window: opens the panel's content on the native side's
 * openings, closes it on focus loss or dismissal, and reports both.
 */
export function PanelApp({ Body = PanelBody }: PanelAppProps) {
  const [open, setOpenState] = useState(false);
  const [selectionCtx, setSelectionCtx] = useState<SelectionContext>(closedContext);
  const [keepWindow, setKeepWindowState] = useState(false);

  // Mirrors for handlers that run between renders.
  const openRef = useRef(false);
  const keepRef = useRef(false);
  const recordRef = useRef(freshRecord());
  const lastTextRef = useRef("");
  const currentTextRef = useRef("");
  const warming = useWarmUp();

  const setOpen = useCallback((next: boolean) => {
    const wasOpen = openRef.current;
    openRef.current = next;
    if (next && !wasOpen) {
      recordRef.current = freshRecord(Date.now());
    } else if (!next && wasOpen) {
      const record = recordRef.current;
      trackClosed(record, Date.now());
      const handedOver = record.closeMethod === "replace" || record.closeMethod === "copy_close";
      lastTextRef.current = handedOver ? "" : currentTextRef.current;
    }
    setOpenState(next);
  }, []);

  // A delivery while open changes the context but not the content, whose text
  // the body keeps in `currentTextRef`.
  const openWith = useCallback(
    (ctx: SelectionContext) => {
      if (!openRef.current) currentTextRef.current = ctx.text;
      setSelectionCtx(ctx);
      setOpen(true);
    },
    [setOpen],
  );

  const openWithContext = useCallback(
    (ctx: SelectionContext) => {
      if (ctx.capture_error) {
        trackCaptureFailed(ctx);
        return;
      }
      openWith(ctx);
      trackOpenedWithContext(ctx);
    },
    [openWith],
  );

  useNativeEvent("shortcut-triggered-with-text", openWithContext);

  useNativeEvent("shortcut-triggered", (payload) => {
    if (payload?.error) trackShortcutFailed(payload.error);
    const lastText = payload?.from_tray ? "" : lastTextRef.current;
    openWith({ text: lastText, editable: false });
    trackOpenedWithoutSelection(lastText);
  });

  const onFocusChanged = useEffectEvent(async (focused: boolean) => {
    if (focused) {
      const ctx = await consumePendingContext().catch(() => null);
      if (ctx) openWithContext(ctx);
      return;
    }
    if (keepRef.current) return;
    // The native side keeps the window shown on a focus loss right after
    // showing it; the content stays while the window does.
    if (await windowIsVisible()) return;
    if (!keepRef.current) setOpen(false);
  });
  useEffect(
    () =>
      holdSubscription((async () => getCurrentWindow().onFocusChanged((focused) => void onFocusChanged(focused)))()),
    [],
  );

  const onDismiss = useCallback(
    async (closeMethod: CloseMethod = "escape") => {
      if (keepRef.current) return;
      // First: hiding takes the focus away, and that focus loss may close the
      // panel before the steps below are done.
      recordRef.current.closeMethod = closeMethod;
      await hideApp().catch(() => undefined);
      await hideWindow();
      setOpen(false);
    },
    [setOpen],
  );

  const onOutcome = useCallback((outcome: Outcome, actionId: string | null) => {
    recordRef.current.outcome = outcome;
    recordRef.current.actionId = actionId;
  }, []);

  const onKeepToggle = useCallback(() => {
    const previous = keepRef.current;
    const next = !previous;
    keepRef.current = next;
    setKeepWindowState(next);
    setKeepWindow(next).catch((error: unknown) => {
      console.error("Failed to toggle keep window:", error);
      keepRef.current = previous;
      setKeepWindowState(previous);
    });
  }, []);

  if (!open) return warming ? <WarmBody Body={Body} /> : null;
  return (
    <Body
      selectionCtx={selectionCtx}
      onDismiss={onDismiss}
      onKeepToggle={onKeepToggle}
      isKeeping={keepWindow}
      onOutcome={onOutcome}
      currentTextRef={currentTextRef}
    />
  );
}
