import type { RefObject } from "react";
import type { LlmChunkPayload } from "../../bridge/types";
import { useNativeEvent } from "../../bridge/useNativeEvent";
import { useTextContext } from "../text";
import type { FrameText } from "./frameText";
import type { RunRecord } from "./runRecord";

export interface StreamEnds {
  /** The service refused the run for want of a sign-in. */
  authRequired: () => void;
  failed: (text: string, requestId: string) => void;
  completed: () => void;
}

/** Takes the current run's pieces ("llm-chunk") into its result; pieces of other or stopped runs are ignored. */
export function useStreamReceipt(runRef: RefObject<RunRecord>, resultText: FrameText, ends: StreamEnds): void {
  const { setTextWithHistory, index } = useTextContext();

  useNativeEvent("llm-chunk", (piece: LlmChunkPayload) => {
    const r = runRef.current;
    if (piece.request_id !== r.requestId || r.stopped || !r.streaming) return;
    if ("error" in piece && typeof piece.error === "string") {
      resultText.flush();
      if (piece.error === "auth-required") ends.authRequired();
      else ends.failed(piece.error, piece.request_id);
      return;
    }
    if (piece.done) {
      resultText.flush();
      r.completedAt = Date.now();
      ends.completed();
      return;
    }
    if ("token" in piece && piece.token) {
      // The result gets a history entry of its own, one step after the input.
      // A panel opened on an empty text has no entry for it yet; without one
      // the result would overwrite the only entry, and neither Stop nor undo
      // could bring the empty input back.
      if (r.result === "") {
        if (index < 0) setTextWithHistory(r.input);
        setTextWithHistory("");
      }
      r.result += piece.token;
      resultText.set(r.result);
    }
  });
}
