import { useRef } from "react";
import { replaceInSource } from "../../bridge/commands";
import { track } from "../../bridge/analytics";
import type { PanelBodyProps } from "../lifecycle";
import { useTextContext } from "../text";
import type { RunStream } from "./useRunStream";

/** Hands the text over and closes: to the clipboard (Copy & Close) or into the source (Replace). */
export function useResultHandOff(
  stream: RunStream,
  { onDismiss, isKeeping }: Pick<PanelBodyProps, "onDismiss" | "isKeeping">,
) {
  const { flushPendingText, selectionCtx } = useTextContext();
  const replacing = useRef(false);

  const copyClose = () => {
    const r = stream.state();
    if (r.streaming) {
      void stream.stop();
      return;
    }
    const text = flushPendingText();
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
    void onDismiss("copy_close");
  };

  const replace = async () => {
    const r = stream.state();
    if (r.streaming || isKeeping || replacing.current) return;
    replacing.current = true;
    const text = flushPendingText();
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
      await onDismiss("replace");
    } finally {
      replacing.current = false;
    }
  };

  return { copyClose, replace };
}
