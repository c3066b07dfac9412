import { useRef, useState } from "react";
import { cancelLlmStream, streamLlmAction } from "../../bridge/commands";
import { track } from "../../bridge/analytics";
import type { ActionRunDetails } from "../ActionBar";
import { errorText } from "../actionbar/errorText";
import type { PanelBodyProps } from "../lifecycle";
import { useMounted } from "../../hooks/useMounted";
import { useDeferredRetry } from "../prompts/useDeferredRetry";
import { useTextContext } from "../text";
import { newRequestId } from "./requestId";
import { noRun, type RunRecord } from "./runRecord";
import { useResultText } from "./useResultText";
import { useStreamReceipt } from "./useStreamReceipt";

const AUTH_GRACE_MS = 2000;

/** Runs an action as a stream into the text model, and stops it. */
export function useRunStream({ onOutcome }: Pick<PanelBodyProps, "onOutcome">) {
  const model = useTextContext();
  const [streaming, setStreamingState] = useState(false);
  const [actionId, setActionId] = useState("");
  const [bannerError, setBannerError] = useState<string | null>(null);
  const rec = useRef<RunRecord>({ ...noRun });
  const resultText = useResultText();
  const deferred = useDeferredRetry(AUTH_GRACE_MS);
  // Closing discards the run. A sign-in finished in the browser after the
  // panel lost the focus to it must not start a stream for no panel, nor
  // may a late failure be reported as the next opening's outcome.
  const mounted = useMounted();

  const setStreaming = (value: boolean) => {
    rec.current.streaming = value;
    setStreamingState(value);
  };

  const fail = (text: string, requestId: string) => {
    const r = rec.current;
    resultText.flush();
    track("error_shown", { error_type: text, action_id: r.actionId, request_id: requestId });
    onOutcome("error", r.actionId);
    setBannerError(text);
    setStreaming(false);
  };

  const startStream = async (requestId: string): Promise<void> => {
    const r = rec.current;
    try {
      await streamLlmAction({ text: r.input, action: r.actionId, requestId });
    } catch (error) {
      const current = mounted.current && r.requestId === requestId && !r.stopped && r.streaming;
      if (current) fail(errorText(error), requestId);
    }
  };

  // The retry of a run that the service refused for want of a sign-in. It
  // belongs to its run: once that run is stopped or replaced, or the panel
  // closed, it does nothing.
  const retryOf = (serial: number) => async () => {
    const r = rec.current;
    if (!mounted.current || r.serial !== serial || r.stopped || !r.streaming || r.actionId === "") return;
    const requestId = newRequestId();
    r.requestId = requestId;
    r.result = "";
    resultText.cancel();
    await startStream(requestId);
  };

  useStreamReceipt(rec, resultText, {
    authRequired: () => deferred.defer(retryOf(rec.current.serial)),
    failed: fail,
    completed: () => {
      onOutcome("action_completed", rec.current.actionId);
      setStreaming(false);
    },
  });

  const run = (id: string, details: ActionRunDetails) => {
    const r = rec.current;
    if (r.streaming) return;
    deferred.cancel();
    resultText.cancel();
    const requestId = newRequestId();
    Object.assign(r, {
      serial: r.serial + 1,
      stopped: false,
      requestId,
      result: "",
      actionId: id,
      // Typed a moment ago and not yet committed, it is still the text the run is for.
      input: model.flushPendingText(),
      startedAt: Date.now(),
      completedAt: 0,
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
  };

  const stop = async () => {
    const r = rec.current;
    if (!r.streaming || r.stopped) return;
    const stoppedAt = Date.now();
    r.stopped = true;
    deferred.cancel();
    // The partial result is dropped below; a frame must not bring it back.
    resultText.cancel();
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
      onOutcome("cancelled", id);
    } catch {
      // The stream ends all the same; nothing is reported.
    }
    setStreaming(false);
    // Drop the partial result's entry so that the input is back and redo
    // cannot bring the fragment back.
    if (received > 0) model.undo(true);
  };

  return {
    streaming,
    /** The streaming flag as of now, ahead of the next render. */
    isStreamingNow: () => rec.current.streaming,
    /** The run's facts as of now, for what is done with its result. */
    record: () => rec.current,
    actionId,
    bannerError,
    clearBanner: () => setBannerError(null),
    run,
    stop,
  };
}

export type RunStream = ReturnType<typeof useRunStream>;
