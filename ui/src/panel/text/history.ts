// The undo history of the panel's text, as pure steps on (entries, index).

export const HISTORY_LIMIT = 50;

export interface History {
  /** Oldest first. */
  entries: readonly string[];
  /** Position of the current entry; -1 while there are none. */
  index: number;
}

export const emptyHistory: History = { entries: [], index: -1 };

export function initialHistory(text: string): History {
  return text === "" ? emptyHistory : { entries: [text], index: 0 };
}

/** A new current entry; entries after the current one are discarded and the oldest go beyond the cap. */
export function push(history: History, value: string): History {
  const entries = [...history.entries.slice(0, history.index + 1), value];
  const kept = entries.length > HISTORY_LIMIT ? entries.slice(entries.length - HISTORY_LIMIT) : entries;
  return { entries: kept, index: kept.length - 1 };
}

/** Overwrites the current entry; no change while empty, nor when both it and value are empty. */
export function overwrite(history: History, value: string): History {
  if (history.index < 0) return history;
  if (history.entries[history.index] === "" && value === "") return history;
  const entries = [...history.entries];
  entries[history.index] = value;
  return { entries, index: history.index };
}

/** One step back; with `drop`, the entry stepped away from is removed. */
export function back(history: History, drop: boolean): History {
  if (history.index <= 0) return history;
  const index = history.index - 1;
  const entries = drop ? history.entries.filter((_, i) => i !== history.index) : history.entries;
  return { entries, index };
}

/** One step forward. */
export function forward(history: History): History {
  if (history.index >= history.entries.length - 1) return history;
  return { entries: history.entries, index: history.index + 1 };
}

export function current(history: History): string | undefined {
  return history.index >= 0 ? history.entries[history.index] : undefined;
}
