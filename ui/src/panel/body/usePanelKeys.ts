import { useEffect, useEffectEvent, type RefObject } from "react";
import { openSettings } from "../../bridge/commands";
import { isMac } from "../../bridge/platform";
import { track } from "../../bridge/analytics";
import type { ActionBarHandle } from "../ActionBar";
import type { ResultFlags } from "../text";
import type { PanelRun } from "./usePanelRun";

export interface PanelKeysOptions {
  /** Keys act only while the panel is open. */
  open: boolean;
  run: PanelRun;
  /** The hand-overs the text offers once typing still waiting for its pause is committed. */
  settledFlags: () => ResultFlags;
  networkErrorShown: boolean;
  selectAll: () => void;
  undo: () => void;
  redo: () => void;
  actionBar: RefObject<ActionBarHandle | null>;
}

/**
 * The panel's keys, matched by physical key code; the first matching row
 * acts. Mod is Command on the Mac and Control elsewhere.
 */
export function usePanelKeys(options: PanelKeysOptions): void {
  const onKeyDown = useEffectEvent((event: KeyboardEvent) => {
    const o = options;
    if (!o.open) return;
    const mod = isMac ? event.metaKey : event.ctrlKey;
    const { code } = event;
    const streaming = o.run.isStreamingNow();
    // Copy and Replace judge the text the user sees, typed a moment ago included.
    const copyKey = code === "KeyC" && event.shiftKey && mod;
    const replaceKey = code === "KeyE" && mod && !streaming;
    const flags = copyKey || replaceKey ? o.settledFlags() : null;

    if (copyKey && flags?.canCopyResult) {
      event.preventDefault();
      track("panel_shortcut_used", { shortcut: "copy_close" });
      o.run.copyClose();
      return;
    }
    if (replaceKey && flags?.canRewriteResult) {
      event.preventDefault();
      void o.run.replace();
      return;
    }
    if (code === "Escape" && !mod) {
      // An Escape that a keyboard drag in the action list already used to
      // cancel itself stays there.
      if (event.defaultPrevented) return;
      // Handled here: a key the page leaves unhandled goes back to the window, which the
      // closing may already have hidden; the toolkit then drops it and passes the next key
      // press to the window instead of the page.
      event.preventDefault();
      o.run.escape();
      return;
    }
    if (code === "Comma" && mod) {
      event.preventDefault();
      track("panel_shortcut_used", { shortcut: "open_settings" });
      openSettings().catch(() => undefined);
      return;
    }
    if (o.networkErrorShown) return;
    if (code === "KeyA" && mod) {
      event.preventDefault();
      track("panel_shortcut_used", { shortcut: "select_all" });
      o.selectAll();
      return;
    }
    if (code === "KeyZ" && mod) {
      event.preventDefault();
      if (streaming) return;
      if (event.shiftKey) {
        track("panel_shortcut_used", { shortcut: "redo" });
        o.redo();
      } else {
        track("panel_shortcut_used", { shortcut: "undo" });
        o.undo();
      }
      return;
    }
    o.actionBar.current?.handleKeyDown(event);
  });

  useEffect(() => {
    const listener = (event: KeyboardEvent) => onKeyDown(event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);
}
