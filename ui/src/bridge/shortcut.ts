// Display forms of accelerator texts such as "CommandOrControl+Shift+KeyE".
import { platformNameIsMac } from "./platform";

/** "CommandOrControl+Shift+KeyE" becomes "Cmd + Shift + E" on a Mac, "Ctrl + Shift + E" elsewhere. */
export function formatShortcut(accelerator: string): string {
  return accelerator
    .replace(/CommandOrControl/g, platformNameIsMac() ? "Cmd" : "Ctrl")
    .replace(/\bKey([A-Z])\b/g, "$1")
    .replace(/\bDigit([0-9])\b/g, "$1")
    .replace(/\+/g, " + ");
}

/** The keys of an accelerator for keycaps; an empty or missing accelerator has none. */
export function shortcutParts(accelerator: string | null | undefined): string[] {
  if (!accelerator) return [];
  return formatShortcut(accelerator)
    .split(" + ")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}
