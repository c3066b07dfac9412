// Temporary stand-in until the bridge's platform test lands.
export const isMac = typeof navigator !== "undefined" && /Mac|iPhone|iPod|iPad/.test(navigator.userAgent);
