import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useRef, useState, type ComponentType } from "react";
import {
  consumePendingContext,
  hideApp,
  holdSubscription,
  setKeepWindow,
  useNativeEvent,
  type SelectionContext,
} from "../bridge";
import { flushSync } from "react-dom";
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
import { useReveal } from "./useReveal";
import { useWarmUp } from "./warmUp";

const closedContext: SelectionContext = { text: "", editable: false };
// What a content that waits closed is handed: nothing it does reaches the panel.
const waiting: PanelBodyProps = {
  selectionCtx: closedContext,
  onDismiss: async () => undefined,
  onKeepToggle: () => undefined,
  isKeeping: false,
  onOutcome: () => undefined,
  currentTextRef: { current: "" },
};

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
 * openings, closes it on focus loss or dismissal, and reports both. The
 * content of the next opening is built as the last one closes and waits,
 * drawing nothing, so that an opening only puts its text in.
 */
export function PanelApp({ Body = PanelBody }: PanelAppProps) {
  const [open, setOpenState] = useState(false);
  const [selectionCtx, setSelectionCtx] = useState<SelectionContext>(closedContext);
  const [keepWindow, setKeepWindowState] = useState(false);
  // Each closing discards the content it closed: the next opening starts anew.
  const [contentKey, setContentKey] = useState(0);

  // Mirrors for handlers that run between renders.
  const openRef = useRef(false);
  const keepRef = useRef(false);
  // Whether the content drawn is the open one, which acts on the keys itself; and whether the
  // opening is closing.
  const contentOpenRef = useRef(false);
  const closingRef = useRef(false);
  const recordRef = useRef(freshRecord());
  const lastTextRef = useRef("");
  const currentTextRef = useRef("");
  const warming = useWarmUp();
  const { animateEntry, delivered, gone } = useReveal();

  const setOpen = useCallback(
    (next: boolean) => {
      const wasOpen = openRef.current;
      openRef.current = next;
      if (next && !wasOpen) {
        closingRef.current = false;
        recordRef.current = freshRecord(Date.now());
      } else if (!next && wasOpen) {
        const record = recordRef.current;
        trackClosed(record, Date.now());
        const handedOver = record.closeMethod === "replace" || record.closeMethod === "copy_close";
        lastTextRef.current = handedOver ? "" : currentTextRef.current;
        setContentKey((key) => key + 1);
        gone();
      }
      setOpenState(next);
    },
    [gone],
  );

  // A delivery while open changes the context but not the content, whose text
  // the body keeps in `currentTextRef`. It is drawn at once, not in a task of its own behind
  // whatever else the page has queued: the window waits for that drawing to appear.
  const openWith = useCallback(
    (ctx: SelectionContext) => {
      flushSync(() => {
        if (!openRef.current) currentTextRef.current = ctx.text;
        setSelectionCtx(ctx);
        setOpen(true);
        delivered();
      });
    },
    [setOpen, delivered],
  );

  const openWithContext = useCallback(
    (ctx: SelectionContext) => {
      if (ctx.capture_error) {
        trackCaptureFailed(ctx);
        // The window shows all the same, with nothing drawn.
        delivered();
        return;
      }
      openWith(ctx);
      trackOpenedWithContext(ctx);
    },
    [openWith, delivered],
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
    gone();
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

  // A window shown before the page listened (the shortcut while the application was still
  // starting): that showing's events went unheard, so the page takes what it left behind.
  const started = useRef(false);
  const onStart = useEffectEvent(async () => {
    if (!(await windowIsVisible())) return;
    const ctx = await consumePendingContext().catch(() => null);
    if (ctx) openWithContext(ctx);
    else if (!openRef.current) {
      openWith({ text: "", editable: false });
      trackOpenedWithoutSelection("");
    }
  });
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void onStart();
  }, []);

  const onDismiss = useCallback(
    async (closeMethod: CloseMethod = "escape") => {
      if (keepRef.current) return;
      closingRef.current = true;
      // First: hiding takes the focus away, and that focus loss may close the
      // panel before the steps below are done.
      recordRef.current.closeMethod = closeMethod;
      await hideApp().catch(() => undefined);
      await hideWindow();
      setOpen(false);
    },
    [setOpen],
  );

  useLayoutEffect(() => {
    contentOpenRef.current = open;
  }, [open]);

  // The keys that come while the open content does not act on them: while closed and from the
  // start of a closing (an opening is drawn in its event's task, so none comes between the two).
  // Each is marked handled: a key the page leaves unhandled goes back to the window, which the
  // closing may have hidden by then; the toolkit drops it there, and the web view then passes the
  // next key press, the next opening's first, to the window instead of the page.
  const onKeyOutsideContent = useEffectEvent((event: KeyboardEvent) => {
    if (contentOpenRef.current && !closingRef.current) return;
    event.preventDefault();
  });
  useEffect(() => {
    const listener = (event: KeyboardEvent) => onKeyOutsideContent(event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);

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

  const props: PanelBodyProps = open
    ? {
        stage: "open",
        animateEntry,
        selectionCtx,
        onDismiss,
        onKeepToggle,
        isKeeping: keepWindow,
        onOutcome,
        currentTextRef,
      }
    : { ...waiting, stage: warming ? "warming" : "ready" };
  return <Body key={contentKey} {...props} />;
}
