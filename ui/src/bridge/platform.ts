// Which modifier the page treats as Mod: Command on a Mac, Control elsewhere.

interface UserAgentDataLike {
  platform?: string;
}

/** The platform test behind `isMac`; exported for tests. */
export function detectIsMac(): boolean {
  if (typeof window === "undefined") return false;
  const hints = (navigator as Navigator & { userAgentData?: UserAgentDataLike }).userAgentData;
  if (hints?.platform) return hints.platform.toLowerCase().includes("mac");
  return /Mac|iPhone|iPod|iPad/.test(navigator.userAgent);
}

/** Computed once, when the script loads. */
export const isMac: boolean = detectIsMac();
