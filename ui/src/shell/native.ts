// The channel to the native shell. The shell injects `window.__LEXORIN__`
// before any page script runs, and delivers events by calling
// `window.__LEXORIN_EVENT__(event, payload)`.

export interface NativeChannel {
  /** The label of the window this page lives in ("main", "settings"). */
  readonly label: string;
  /** Sends `{"cmd": …, "args": {…}}` as JSON; answers `{"ok": value}` or `{"err": "text"}` as JSON. */
  post(message: string): Promise<string>;
}

export type EventSink = (event: string, payload: unknown) => void;

declare global {
  interface Window {
    __LEXORIN__?: NativeChannel;
    __LEXORIN_EVENT__?: EventSink;
  }
}

export function channel(): NativeChannel {
  const native = typeof window === "undefined" ? undefined : window.__LEXORIN__;
  if (!native) throw new Error("the native shell is not available");
  return native;
}
