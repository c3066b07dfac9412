// The page's questions about its platform, in one place. There are two, and
// they differ on purpose: the shortcut texts the settings show follow the
// browser's platform name, the Mod key follows the client hints or the agent.

interface UserAgentDataLike {
  platform?: string;
}

/** Which modifier the page treats as Mod: Command on a Mac, Control elsewhere. Exported for tests. */
export function detectIsMac(): boolean {
  if (typeof window === "undefined") return false;
  const hints = (navigator as Navigator & { userAgentData?: UserAgentDataLike }).userAgentData;
  if (hints?.platform) return hints.platform.toLowerCase().includes("mac");
  return /Mac|iPhone|iPod|iPad/.test(navigator.userAgent);
}

/** Computed once, when the script loads. */
export const isMac: boolean = detectIsMac();

/** Whether the browser's platform name says Mac ("MacIntel"); asked anew each time, for shortcut texts. */
export function platformNameIsMac(): boolean {
  return typeof navigator !== "undefined" && navigator.platform.toUpperCase().includes("MAC");
}
