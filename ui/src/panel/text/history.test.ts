import { describe, expect, it } from "vitest";
import { back, emptyHistory, forward, initialHistory, overwrite, push, type History } from "./history";

const h = (entries: string[], index: number): History => ({ entries, index });

describe("history", () => {
  it("starts with one entry for a text and none for the empty text", () => {
    expect(initialHistory("hello")).toEqual(h(["hello"], 0));
    expect(initialHistory("")).toEqual(h([], -1));
  });

  it("keeps the last 50 entries on the 51st push", () => {
    let history = emptyHistory;
    for (let i = 1; i <= 51; i++) history = push(history, `v${i}`);
    expect(history.entries).toHaveLength(50);
    expect(history.index).toBe(49);
    expect(history.entries[0]).toBe("v2");
    expect(history.entries[49]).toBe("v51");
  });

  it("discards the redo entries on a push", () => {
    const history = push(back(back(h(["a", "b", "c", "d"], 3), false), false), "x");
    expect(history).toEqual(h(["a", "b", "x"], 2));
    expect(forward(history)).toBe(history);
  });

  it.each([
    ["empty history", h([], -1), "x", h([], -1)],
    ["empty current entry, empty value", h(["a", ""], 1), "", h(["a", ""], 1)],
    ["empty current entry, a value", h(["a", ""], 1), "x", h(["a", "x"], 1)],
    ["a current entry, empty value", h(["a", "b"], 1), "", h(["a", ""], 1)],
    ["overwrites only the current entry", h(["a", "b", "c"], 1), "x", h(["a", "x", "c"], 1)],
  ])("overwrite: %s", (_, before, value, after) => {
    expect(overwrite(before, value)).toEqual(after);
  });

  it.each([
    ["at -1, no drop", h([], -1), false, h([], -1)],
    ["at -1, drop", h([], -1), true, h([], -1)],
    ["at 0, no drop", h(["a", "b"], 0), false, h(["a", "b"], 0)],
    ["at 0, drop", h(["a", "b"], 0), true, h(["a", "b"], 0)],
    ["at 2 of 4, no drop", h(["a", "b", "c", "d"], 2), false, h(["a", "b", "c", "d"], 1)],
    ["at 2 of 4, drop", h(["a", "b", "c", "d"], 2), true, h(["a", "b", "d"], 1)],
  ])("undo %s", (_, before, drop, after) => {
    expect(back(before, drop)).toEqual(after);
  });

  it("redoes to the entry after the dropped one", () => {
    expect(forward(back(h(["a", "b", "c", "d"], 2), true))).toEqual(h(["a", "b", "d"], 2));
  });

  it("does not redo past the last entry", () => {
    const history = h(["a", "b"], 1);
    expect(forward(history)).toBe(history);
  });
});
