export type FrameScheduler = {
  request: (callback: () => void) => number;
  cancel: (handle: number) => void;
};

const animationFrames: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

/**
 * Holds the newest of a stream's texts and applies it once per animation
 * frame: a flood of pieces costs one text update per frame drawn, not one per
 * piece.
 */
export interface FrameText {
  /** Notes the newest text; it is applied on the next frame. */
  set(text: string): void;
  /** Applies a noted text now, so that what comes next sees it. */
  flush(): void;
  /** Forgets a noted text without applying it. */
  cancel(): void;
}

export function frameText(apply: (text: string) => void, frames: FrameScheduler = animationFrames): FrameText {
  let pending: string | null = null;
  let handle: number | null = null;
  const unschedule = () => {
    if (handle !== null) frames.cancel(handle);
    handle = null;
  };
  const flush = () => {
    unschedule();
    if (pending === null) return;
    const text = pending;
    pending = null;
    apply(text);
  };
  return {
    set(text) {
      pending = text;
      if (handle === null) handle = frames.request(flush);
    },
    flush,
    cancel() {
      unschedule();
      pending = null;
    },
  };
}
