import { createContext, useContext } from "react";
import type { SelectionContext } from "../../bridge";

export interface TextContextValue {
  selectionCtx: SelectionContext;
  text: string;
  /**
   * Counts the changes of the text. Typing committed and undone in one
   * handler leaves the text as it was, but the editor showing the typing must
   * still take it.
   */
  textVersion: number;
  canCopyResult: boolean;
  canRewriteResult: boolean;
  setTextWithHistory: (value: string) => void;
  applyTextWithoutHistory: (value: string) => void;
  /**
   * `setTextWithHistory`, debounced despite the name: the value of the last
   * call is committed one typing pause (300 ms) after it, nothing before.
   */
  throttledSetTextWithHistory: (value: string) => void;
  /**
   * Commits typing that still waits for its pause, at once, and answers the
   * text as it then stands: what the user sees. Undo and redo do it first too.
   */
  flushPendingText: () => string;
  undo: (drop?: boolean) => void;
  redo: () => void;
  resetHistory: () => void;
  /** The history as the model holds it; for tests and diagnostics. */
  history: readonly string[];
  /** The current entry; -1 before the first. A run checks it to keep its input one undo step back. */
  index: number;
}

export const TextContext = createContext<TextContextValue | null>(null);

export function useTextContext(): TextContextValue {
  const value = useContext(TextContext);
  if (!value) throw new Error("useTextContext must be used within a TextProvider");
  return value;
}
