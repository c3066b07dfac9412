import { debounce } from "lodash-es";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { SelectionContext } from "../../bridge";
import { TextContext, type TextContextValue } from "./context";
import { back, current, forward, initialHistory, overwrite, push, emptyHistory, type History } from "./history";
import { resultFlags } from "./resultFlags";

/** Typing becomes one undo entry per pause of this length. */
export const TYPING_PAUSE_MS = 300;

interface TextProviderProps {
  selectionCtx: SelectionContext;
  /** False while the panel is not open yet: the text stays empty until it opens. True when not given. */
  open?: boolean;
  children?: ReactNode;
}

/**
 * The panel's one text with its undo history. The text and the history are
 * also kept in refs, read and written first, so several operations in one
 * handler build on one another instead of on the last render. The text and the
 * history start from the selection context current when the provider opens.
 */
export function TextProvider({ selectionCtx, open = true, children }: TextProviderProps) {
  const [{ text, version: textVersion }, setTextState] = useState({ text: open ? selectionCtx.text : "", version: 0 });
  const [history, setHistoryState] = useState<History>(() => (open ? initialHistory(selectionCtx.text) : emptyHistory));
  const historyRef = useRef(history);
  const textRef = useRef(text);
  const [opened, setOpened] = useState(open);
  if (open && !opened) {
    setOpened(true);
    setTextState((shown) => ({ text: selectionCtx.text, version: shown.version + 1 }));
    setHistoryState(initialHistory(selectionCtx.text));
  }
  // The mirrors follow what a render set (the opening above); operations keep them ahead.
  useLayoutEffect(() => {
    historyRef.current = history;
    textRef.current = text;
  }, [history, text]);

  const commit = useCallback((next: History) => {
    historyRef.current = next;
    setHistoryState(next);
  }, []);

  const setText = useCallback((value: string) => {
    textRef.current = value;
    setTextState((shown) => ({ text: value, version: shown.version + 1 }));
  }, []);

  const setTextWithHistory = useCallback(
    (value: string) => {
      commit(push(historyRef.current, value));
      setText(value);
    },
    [commit, setText],
  );

  const applyTextWithoutHistory = useCallback(
    (value: string) => {
      setText(value);
      commit(overwrite(historyRef.current, value));
    },
    [commit, setText],
  );

  // A debounce, whatever the name says: the last value of a burst is committed one pause after it.
  const throttledSetTextWithHistory = useMemo(
    // debounce only calls it from its timer or a flush, never during a render.
    // eslint-disable-next-line react-hooks/refs
    () => debounce(setTextWithHistory, TYPING_PAUSE_MS),
    [setTextWithHistory],
  );
  // A commit still pending when the panel closes goes with it.
  useEffect(() => () => throttledSetTextWithHistory.cancel(), [throttledSetTextWithHistory]);

  // What the user typed is committed before anything reads or moves the text: a
  // late commit would otherwise land on top of what came after it.
  const flushPendingText = useCallback(() => {
    throttledSetTextWithHistory.flush();
    return textRef.current;
  }, [throttledSetTextWithHistory]);

  const move = useCallback(
    (step: (history: History) => History) => {
      flushPendingText();
      const next = step(historyRef.current);
      if (next === historyRef.current) return;
      commit(next);
      setText(current(next) ?? "");
    },
    [commit, setText, flushPendingText],
  );

  const undo = useCallback((drop = false) => move((h) => back(h, drop)), [move]);
  const redo = useCallback(() => move(forward), [move]);
  const resetHistory = useCallback(() => commit(emptyHistory), [commit]);

  const { canCopyResult, canRewriteResult } = resultFlags(selectionCtx, text);

  const value = useMemo<TextContextValue>(
    () => ({
      selectionCtx,
      text,
      textVersion,
      canCopyResult,
      canRewriteResult,
      setTextWithHistory,
      applyTextWithoutHistory,
      throttledSetTextWithHistory,
      flushPendingText,
      undo,
      redo,
      resetHistory,
      history: history.entries,
      index: history.index,
    }),
    [
      selectionCtx,
      text,
      textVersion,
      canCopyResult,
      canRewriteResult,
      setTextWithHistory,
      applyTextWithoutHistory,
      throttledSetTextWithHistory,
      flushPendingText,
      undo,
      redo,
      resetHistory,
      history,
    ],
  );

  return <TextContext.Provider value={value}>{children}</TextContext.Provider>;
}
