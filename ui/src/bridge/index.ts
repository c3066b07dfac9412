// The page's bridge to the native core: commands, events, analytics and
// the small platform helpers.
export * from "./commands";
export * from "./events";
export * from "./types";
export { track, type TrackData } from "./analytics";
export { isMac, detectIsMac } from "./platform";
export { formatShortcut, shortcutParts } from "./shortcut";
export { holdSubscription, useNativeEvent } from "./useNativeEvent";
export { windowLabel } from "./windowLabel";
