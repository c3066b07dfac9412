import { useCallback, useEffect, useRef, useState } from "react";
import { cancelLlmStream, replaceInSource, streamLlmAction } from "../../bridge/commands";
import { track } from "../../bridge/analytics";
import type { LlmChunkPayload } from "../../bridge/types";
import type { ActionRunDetails } from "../ActionBar";
import { errorText } from "../actionbar/errorText";
import { useAuthError } from "../prompts/AuthErrorContext";
import type { PanelBodyProps } from "../lifecycle";
import { useTextContext } from "../text";
import { useNativeEvent } from "../../bridge/useNativeEvent";
import { newRequestId } from "./requestId";
import { frameText, type FrameText } from "./frameText";

export type PanelRunOptions = Pick<PanelBodyProps, "onDismiss" | "onOutcome" | "isKeeping">;

// One run's facts. Handlers read and write this record directly, so pieces
// arriving in quick succession see each other's effects before a render.
interface RunRecord {
  serial: number;
  streaming: boolean;
  stopped: boolean;
  requestId: string;
  result: string;
  actionId: string;
  input: string;
  startedAt: number;
  completedAt: number;
  deferred: (() => Promise<void>) | null;
}

const AUTH_GRACE_MS = 2000;

/**
 * Runs an action as a stream into the text model, and stops, copies or
 * replaces its result.
 */
export function usePanelRun({ onDismiss, onOutcome, isKeeping }: PanelRunOptions) {
  const model = useTextContext();
  const { showAuthError } = useAuthError();
  const [streaming, setStreamingState] = useState(false);
  const [actionId, setActionId] = useState("");
  const [bannerError, setBannerError] = useState<string | null>(null);

  const latest = useRef({ model, showAuthError, onDismiss, onOutcome, isKeeping });
  latest.current = { model, showAuthError, onDismiss, onOutcome, isKeeping };

  const rec = useRef<RunRecord>({
    serial: 0,
    streaming: false,
    stopped: false,
    requestId: "",
    result: "",
    actionId: "",
    input: "",
    startedAt: 0,
    completedAt: 0,
    deferred: null,
  });
  // The result reaches the text model once per frame, however fast pieces come.
  const resultText = useRef<FrameText | null>(null);
  resultText.current ??= frameText((text) => latest.current.model.applyTextWithoutHistory(text));
  const retryTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const replacing = useRef(false);
  const closed = useRef(false);

  const cancelRetryTimer = () => {
    if (retryTimer.current !== null) clearTimeout(retryTimer.current);
    retryTimer.current = null;
  };
  useEffect(() => {
    closed.current = false;
    return () => {
      // Closing discards the run. A sign-in finished in the browser after the
      // panel lost the focus to it must not start a stream for no panel, nor
      // may a late failure be reported as the next opening's outcome.
      closed.current = true;
      cancelRetryTimer();
      resultText.current?.cancel();
    };
  }, []);

  const setStreaming = (value: boolean) => {
    rec.current.streaming = value;
    setStreamingState(value);
  };

  const fail = (text: string, requestId: string) => {
    const r = rec.current;
    resultText.current?.flush();
    track("error_shown", { error_type: text, action_id: r.actionId, request_id: requestId });
    latest.current.onOutcome("error", r.actionId);
    setBannerError(text);
    setStreaming(false);
  };

  const startStream = async (requestId: string): Promise<void> => {
    const r = rec.current;
    try {
      await streamLlmAction({ text: r.input, action: r.actionId, requestId });
    } catch (error) {
      const current = !closed.current && r.requestId === requestId && !r.stopped && r.streaming;
      if (current) fail(errorText(error), requestId);
    }
  };

  // The retry of a run that the service refused for want of a sign-in. It
  // belongs to its run: once that run is stopped or replaced, or the panel
  // closed, it does nothing.
  const retryOf = (serial: number) => async () => {
    const r = rec.current;
    if (closed.current || r.serial !== serial || r.stopped || !r.streaming || r.actionId === "") return;
    const requestId = newRequestId();
    r.requestId = requestId;
    r.result = "";
    resultText.current?.cancel();
    await startStream(requestId);
  };

  const deferRetry = () => {
    const r = rec.current;
    r.deferred = retryOf(r.serial);
    cancelRetryTimer();
    retryTimer.current = setTimeout(() => {
      retryTimer.current = null;
      const retry = rec.current.deferred;
      if (!retry) return;
      rec.current.deferred = null;
      latest.current.showAuthError({ onSuccess: retry });
    }, AUTH_GRACE_MS);
  };

  useNativeEvent("auth-token-refreshed", () => {
    const retry = rec.current.deferred;
    if (!retry) return;
    cancelRetryTimer();
    rec.current.deferred = null;
    void retry();
  });

  useNativeEvent("llm-chunk", (piece: LlmChunkPayload) => {
    const r = rec.current;
    if (piece.request_id !== r.requestId || r.stopped || !r.streaming) return;
    if ("error" in piece && typeof piece.error === "string") {
      resultText.current?.flush();
      if (piece.error === "auth-required") deferRetry();
      else fail(piece.error, piece.request_id);
      return;
    }
    if (piece.done) {
      resultText.current?.flush();
      r.completedAt = Date.now();
      latest.current.onOutcome("action_completed", r.actionId);
      setStreaming(false);
      return;
    }
    if ("token" in piece && piece.token) {
      const { setTextWithHistory, index } = latest.current.model;
      // The result gets a history entry of its own, one step after the input.
      // A panel opened on an empty text has no entry for it yet; without one
      // the result would overwrite the only entry, and neither Stop nor undo
      // could bring the empty input back.
      if (r.result === "") {
        if (index < 0) setTextWithHistory(r.input);
        setTextWithHistory("");
      }
      r.result += piece.token;
      resultText.current?.set(r.result);
    }
  });

  const run = useCallback((id: string, details: ActionRunDetails) => {
    const r = rec.current;
    if (r.streaming) return;
    cancelRetryTimer();
    resultText.current?.cancel();
    const requestId = newRequestId();
    Object.assign(r, {
      serial: r.serial + 1,
      stopped: false,
      requestId,
      result: "",
      actionId: id,
      input: latest.current.model.text,
      startedAt: Date.now(),
      completedAt: 0,
      deferred: null,
    });
    setActionId(id);
    setStreaming(true);
    track("action_triggered", {
      action_id: id,
      request_id: requestId,
      input_method: details.inputMethod,
      text_chars: r.input.length,
      position: details.position,
      from_overflow: details.fromOverflow,
    });
    void startStream(requestId);
  }, []);

  const stop = useCallback(async () => {
    const r = rec.current;
    if (!r.streaming || r.stopped) return;
    const stoppedAt = Date.now();
    r.stopped = true;
    r.deferred = null;
    cancelRetryTimer();
    // The partial result is dropped below; a frame must not bring it back.
    resultText.current?.cancel();
    const { requestId, actionId: id, startedAt } = r;
    const received = r.result.length;
    try {
      await cancelLlmStream(requestId);
      track("action_cancelled", {
        request_id: requestId,
        action_id: id,
        cancel_after_ms: stoppedAt - startedAt,
        chars_received: received,
      });
      latest.current.onOutcome("cancelled", id);
    } catch {
      // The stream ends all the same; nothing is reported.
    }
    setStreaming(false);
    // Drop the partial result's entry so that the input is back and redo
    // cannot bring the fragment back.
    if (received > 0) latest.current.model.undo(true);
  }, []);

  const close = useCallback(() => void latest.current.onDismiss("escape"), []);

  const escape = useCallback(() => {
    if (rec.current.streaming) void stop();
    else close();
  }, [stop, close]);

  const copyClose = useCallback(() => {
    const r = rec.current;
    if (r.streaming) {
      void stop();
      return;
    }
    const text = latest.current.model.text;
    if (r.completedAt > 0) {
      track("result_copied", {
        request_id: r.requestId,
        action_id: r.actionId,
        output_chars: text.length,
        method: "shortcut",
        time_to_copy_ms: Date.now() - r.completedAt,
      });
    }
    try {
      navigator.clipboard?.writeText(text).catch(() => undefined);
    } catch {
      // The clipboard may be refused; the panel closes regardless.
    }
    void latest.current.onDismiss("copy_close");
  }, [stop]);

  const replace = useCallback(async () => {
    const r = rec.current;
    if (r.streaming || latest.current.isKeeping || replacing.current) return;
    replacing.current = true;
    const { text, selectionCtx } = latest.current.model;
    try {
      await replaceInSource(text);
      track("result_replaced", {
        request_id: r.requestId,
        action_id: r.actionId,
        output_chars: text.length,
        source_app: selectionCtx.source_app ?? "unknown",
      });
    } catch {
      // The panel closes all the same; nothing is pasted.
    }
    try {
      await latest.current.onDismiss("replace");
    } finally {
      replacing.current = false;
    }
  }, []);

  return {
    streaming,
    /** The streaming flag as of now, ahead of the next render. */
    isStreamingNow: useCallback(() => rec.current.streaming, []),
    actionId,
    bannerError,
    clearBanner: useCallback(() => setBannerError(null), []),
    run,
    stop,
    escape,
    copyClose,
    replace,
  };
}

export type PanelRun = ReturnType<typeof usePanelRun>;
