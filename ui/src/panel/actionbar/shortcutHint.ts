import { isMac } from "../../bridge/platform";

/** The key hint shown beside an action: "⌘3" on a Mac, "Ctrl+3" elsewhere. */
export function shortcutHint(position: number): string {
  return isMac ? `⌘${position}` : `Ctrl+${position}`;
}
