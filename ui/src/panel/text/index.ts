export { TextProvider, TYPING_PAUSE_MS } from "./TextProvider";
export { useTextContext, type TextContextValue } from "./context";
export { HISTORY_LIMIT } from "./history";
export { resultFlags, type ResultFlags } from "./resultFlags";
