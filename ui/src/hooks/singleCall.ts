// One native call at a time: callers that come while it runs share it.

/** Wraps `start` so that a call made while an earlier one runs gets the same promise. The slot is
 * cleared before any caller's own continuation runs, so a caller may start the next call at once. */
export function singleCall<T>(start: () => Promise<T>): () => Promise<T> {
  let inFlight: Promise<T> | null = null;
  return () => {
    if (inFlight) return inFlight;
    const call = start();
    inFlight = call;
    const clear = () => {
      inFlight = null;
    };
    call.then(clear, clear);
    return call;
  };
}
