import { useEffect, useState } from "react";
import { cancelLlmStream, streamLlmAction } from "../../bridge/commands";
import { track } from "../../bridge/analytics";
import { useNativeEvent } from "../../bridge/useNativeEvent";
import type { ActionRunDetails } from "../ActionBar";
import { errorText } from "../actionbar/errorText";
import type { PanelBodyProps } from "../lifecycle";
import { useMounted } from "../../hooks/useMounted";
import { useDeferredRetry } from "../prompts/useDeferredRetry";
import { useTextContext } from "../text";
import { frameText } from "./frameText";
import { newRequestId } from "./requestId";
import { useRunState, type RunEffect } from "./runState";

const AUTH_GRACE_MS = 2000;

/**
 * Runs an action as a stream into the text model, takes its pieces
 * ("llm-chunk"), and stops it. What a piece or a call does to the run is
 * decided by the run state's reducer; this hook does what it answers.
 */
export function useRunStream({ onOutcome }: Pick<PanelBodyProps, "onOutcome">) {
  const model = useTextContext();
  const store = useRunState();
  // The result reaches the text model once per frame, however fast pieces
  // come; a result still waiting when the panel closes is dropped.
  const [resultText] = useState(() => frameText(model.applyTextWithoutHistory));
  useEffect(() => () => resultText.cancel(), [resultText]);
  const deferred = useDeferredRetry(AUTH_GRACE_MS);
  // Closing discards the run. A sign-in finished in the browser after the
  // panel lost the focus to it must not start a stream for no panel, nor
  // may a late failure be reported as the next opening's outcome.
  const mounted = useMounted();

  const failed = ({ error, requestId, actionId }: Extract<RunEffect, { kind: "failed" }>) => {
    resultText.flush();
    track("error_shown", { error_type: error, action_id: actionId, request_id: requestId });
    onOutcome("error", actionId);
  };

  const startStream = async (requestId: string): Promise<void> => {
    const { input, actionId } = store.current();
    try {
      await streamLlmAction({ text: input, action: actionId, requestId });
    } catch (error) {
      if (!mounted.current) return;
      const effect = store.dispatch({ type: "callFailed", requestId, error: errorText(error) });
      if (effect.kind === "failed") failed(effect);
    }
  };

  // The retry of a run that the service refused for want of a sign-in. It
  // belongs to its run: once that run is stopped or replaced, or the panel
  // closed, it does nothing.
  const retryOf = (serial: number) => async () => {
    if (!mounted.current) return;
    const requestId = newRequestId();
    if (store.dispatch({ type: "retry", serial, requestId }).kind !== "retry") return;
    resultText.cancel();
    await startStream(requestId);
  };

  useNativeEvent("llm-chunk", (piece) => {
    const effect = store.dispatch({ type: "piece", piece, at: Date.now() });
    switch (effect.kind) {
      case "show":
        // The result gets a history entry of its own, one step after the input.
        // A panel opened on an empty text has no entry for it yet; without one
        // the result would overwrite the only entry, and neither Stop nor undo
        // could bring the empty input back.
        if (effect.firstPiece) {
          if (model.index < 0) model.setTextWithHistory(store.current().input);
          model.setTextWithHistory("");
        }
        resultText.set(effect.result);
        return;
      case "authRequired":
        resultText.flush();
        deferred.defer(retryOf(store.current().serial));
        return;
      case "failed":
        failed(effect);
        return;
      case "completed":
        resultText.flush();
        onOutcome("action_completed", effect.actionId);
        return;
    }
  });

  const run = (id: string, details: ActionRunDetails) => {
    if (store.current().streaming) return;
    deferred.cancel();
    resultText.cancel();
    const requestId = newRequestId();
    // Typed a moment ago and not yet committed, it is still the text the run is for.
    const input = model.flushPendingText();
    store.dispatch({ type: "start", requestId, actionId: id, input, at: Date.now() });
    track("action_triggered", {
      action_id: id,
      request_id: requestId,
      input_method: details.inputMethod,
      text_chars: input.length,
      position: details.position,
      from_overflow: details.fromOverflow,
    });
    void startStream(requestId);
  };

  const stop = async () => {
    const effect = store.dispatch({ type: "stop", at: Date.now() });
    if (effect.kind !== "stopping") return;
    deferred.cancel();
    // The partial result is dropped below; a frame must not bring it back.
    resultText.cancel();
    try {
      await cancelLlmStream(effect.requestId);
      track("action_cancelled", {
        request_id: effect.requestId,
        action_id: effect.actionId,
        cancel_after_ms: effect.cancelAfterMs,
        chars_received: effect.received,
      });
      onOutcome("cancelled", effect.actionId);
    } catch {
      // The stream ends all the same; nothing is reported.
    }
    store.dispatch({ type: "stopDone" });
    // Drop the partial result's entry so that the input is back and redo
    // cannot bring the fragment back.
    if (effect.received > 0) model.undo(true);
  };

  return {
    streaming: store.view.streaming,
    /** The streaming flag as of now, ahead of the next render. */
    isStreamingNow: () => store.current().streaming,
    /** The run state as of now, for what is done with its result. */
    state: store.current,
    actionId: store.view.actionId,
    bannerError: store.view.bannerError,
    clearBanner: () => void store.dispatch({ type: "clearBanner" }),
    run,
    stop,
  };
}

export type RunStream = ReturnType<typeof useRunStream>;
