import { useCallback, useEffect, useState } from "react";
import { setShortcutRecording, track, updateSettings } from "../bridge";
import { errorText } from "./errorText";
import { shortcutFromKeyEvent } from "./shortcutFromKeyEvent";

const SUPER_CODES = new Set(["MetaLeft", "MetaRight", "OSLeft", "OSRight"]);
const isSuperKey = (event: KeyboardEvent) => SUPER_CODES.has(event.code);

export type RecorderState = "idle" | "recording" | "pending";

export interface ShortcutRecorder {
  saved: string;
  setSaved: (accelerator: string) => void;
  pending: string | null;
  state: RecorderState;
  saving: boolean;
  start: () => void;
  cancel: () => void;
  save: () => Promise<void>;
}

/**
 * Record New, a key combination, Save: the new shortcut goes live only when
 * the native side has registered it. Errors go to `setError`.
 */
export function useShortcutRecorder(setError: (error: string | null) => void): ShortcutRecorder {
  const [saved, setSaved] = useState("");
  const [pending, setPending] = useState<string | null>(null);
  const [state, setState] = useState<RecorderState>("idle");
  const [saving, setSaving] = useState(false);

  const start = useCallback(() => {
    setState("recording");
    setPending(null);
    setError(null);
  }, [setError]);

  const cancel = useCallback(() => {
    setState("idle");
    setPending(null);
    setError(null);
  }, [setError]);

  useEffect(() => {
    if (state !== "recording") return;
    // The native side keeps the global shortcut from opening the panel while this window listens:
    // a capture there would read nothing, and the user meant to record a key.
    setShortcutRecording(true).catch(() => undefined);
    // WebKitGTK leaves `metaKey` false while the Super key is held, so the
    // recorder follows the Super keys' own presses and releases.
    const superHeld = new Set<string>();
    // Capture phase on the window: nothing else on the page sees the keys while recording.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.code === "Escape") {
        cancel();
        return;
      }
      if (isSuperKey(event)) superHeld.add(event.code);
      const accelerator = shortcutFromKeyEvent({
        code: event.code,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey || superHeld.size > 0,
        altKey: event.altKey,
        shiftKey: event.shiftKey,
      });
      if (accelerator === null) return;
      setPending(accelerator);
      setState("pending");
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (isSuperKey(event)) superHeld.delete(event.code);
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
      setShortcutRecording(false).catch(() => undefined);
    };
  }, [state, cancel]);

  const save = useCallback(async () => {
    if (pending === null || saving) return;
    setSaving(true);
    setError(null);
    try {
      await updateSettings("global_shortcut", pending);
      setSaved(pending);
      setPending(null);
      setState("idle");
      track("shortcut_changed");
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  }, [pending, saving, setError]);

  return { saved, setSaved, pending, state, saving, start, cancel, save };
}
