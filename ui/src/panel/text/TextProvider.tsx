import { debounce } from "lodash-es";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { SelectionContext } from "../../bridge";
import { TextContext, type TextContextValue } from "./context";
import { back, current, forward, initialHistory, overwrite, push, emptyHistory, type History } from "./history";

/** Typing becomes one undo entry per pause of this length. */
export const TYPING_PAUSE_MS = 300;

interface TextProviderProps {
  selectionCtx: SelectionContext;
  /** False while the panel is not open yet: the text stays empty until it opens. True when not given. */
  open?: boolean;
  children?: ReactNode;
}

/**
 * The panel's one text with its undo history. The history is also kept in a
 * ref, read and written first, so several operations in one handler build on
 * one another instead of on the last render. The text and the history start
 * from the selection context current when the provider opens.
 */
export function TextProvider({ selectionCtx, open = true, children }: TextProviderProps) {
  const [text, setText] = useState(open ? selectionCtx.text : "");
  const [history, setHistoryState] = useState<History>(() =>
    open ? initialHistory(selectionCtx.text) : emptyHistory,
  );
  const historyRef = useRef(history);
  const [opened, setOpened] = useState(open);
  if (open && !opened) {
    setOpened(true);
    setText(selectionCtx.text);
    setHistoryState(initialHistory(selectionCtx.text));
  }
  // The mirror follows what a render set (the opening above); operations keep it ahead.
  useLayoutEffect(() => {
    historyRef.current = history;
  }, [history]);

  const commit = useCallback((next: History) => {
    historyRef.current = next;
    setHistoryState(next);
  }, []);

  const setTextWithHistory = useCallback(
    (value: string) => {
      commit(push(historyRef.current, value));
      setText(value);
    },
    [commit],
  );

  const applyTextWithoutHistory = useCallback(
    (value: string) => {
      setText(value);
      commit(overwrite(historyRef.current, value));
    },
    [commit],
  );

  const move = useCallback(
    (next: History) => {
      if (next === historyRef.current) return;
      commit(next);
      setText(current(next) ?? "");
    },
    [commit],
  );

  const undo = useCallback((drop = false) => move(back(historyRef.current, drop)), [move]);
  const redo = useCallback(() => move(forward(historyRef.current)), [move]);
  const resetHistory = useCallback(() => commit(emptyHistory), [commit]);

  // A debounce, whatever the name says: the last value of a burst is committed one pause after it.
  const throttledSetTextWithHistory = useMemo(
    // debounce only calls it from its timer, never during a render.
    // eslint-disable-next-line react-hooks/refs
    () => debounce(setTextWithHistory, TYPING_PAUSE_MS),
    [setTextWithHistory],
  );
  // A commit still pending when the panel closes goes with it.
  useEffect(() => () => throttledSetTextWithHistory.cancel(), [throttledSetTextWithHistory]);

  const editable = selectionCtx.editable ?? false;
  const changed = selectionCtx.text !== text;
  const canCopyResult = !editable && changed;
  const canRewriteResult = editable && changed;

  const value = useMemo<TextContextValue>(
    () => ({
      selectionCtx,
      text,
      canCopyResult,
      canRewriteResult,
      setTextWithHistory,
      applyTextWithoutHistory,
      throttledSetTextWithHistory,
      undo,
      redo,
      resetHistory,
      history: history.entries,
      index: history.index,
    }),
    [
      selectionCtx,
      text,
      canCopyResult,
      canRewriteResult,
      setTextWithHistory,
      applyTextWithoutHistory,
      throttledSetTextWithHistory,
      undo,
      redo,
      resetHistory,
      history,
    ],
  );

  return <TextContext.Provider value={value}>{children}</TextContext.Provider>;
}
