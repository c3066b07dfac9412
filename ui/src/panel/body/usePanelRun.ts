import type { PanelBodyProps } from "../lifecycle";
import { useResultHandOff } from "./useResultHandOff";
import { useRunStream } from "./useRunStream";

export type PanelRunOptions = Pick<PanelBodyProps, "onDismiss" | "onOutcome" | "isKeeping">;

/**
 * Runs an action as a stream into the text model, and stops, copies or
 * replaces its result.
 */
export function usePanelRun({ onDismiss, onOutcome, isKeeping }: PanelRunOptions) {
  const stream = useRunStream({ onOutcome });
  const { copyClose, replace } = useResultHandOff(stream, { onDismiss, isKeeping });

  const close = () => void onDismiss("escape");

  return {
    streaming: stream.streaming,
    isStreamingNow: stream.isStreamingNow,
    actionId: stream.actionId,
    bannerError: stream.bannerError,
    clearBanner: stream.clearBanner,
    run: stream.run,
    stop: stream.stop,
    /** Stops a run, else closes the panel. */
    escape: () => {
      if (stream.isStreamingNow()) void stream.stop();
      else close();
    },
    copyClose,
    replace,
  };
}

export type PanelRun = ReturnType<typeof usePanelRun>;
