import { act, render, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SelectionContext } from "../../bridge";
import { TextProvider } from "./TextProvider";
import { useTextContext } from "./context";

const ctx = (text: string, editable?: boolean): SelectionContext =>
  editable === undefined ? ({ text } as SelectionContext) : { text, editable };

function renderModel(selectionCtx: SelectionContext) {
  let current = selectionCtx;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <TextProvider selectionCtx={current}>{children}</TextProvider>
  );
  const hook = renderHook(() => useTextContext(), { wrapper });
  return {
    model: () => hook.result.current,
    setSelection(next: SelectionContext) {
      current = next;
      hook.rerender();
    },
    unmount: hook.unmount,
  };
}

afterEach(() => vi.useRealTimers());

describe("TextProvider", () => {
  it("seeds text and history from the selection", () => {
    const { model } = renderModel(ctx("hello", false));
    expect(model().text).toBe("hello");
    expect(model().history).toEqual(["hello"]);
    expect(model().index).toBe(0);
  });

  it("with empty text: applying shows the text without an entry, undo does nothing, a push makes entry 0", () => {
    const { model } = renderModel(ctx("", false));
    expect(model().index).toBe(-1);
    act(() => model().applyTextWithoutHistory("draft"));
    expect(model().text).toBe("draft");
    expect(model().history).toEqual([]);
    act(() => model().undo());
    act(() => model().undo(true));
    expect(model().text).toBe("draft");
    act(() => model().setTextWithHistory("first"));
    expect(model().history).toEqual(["first"]);
    expect(model().index).toBe(0);
  });

  it("lets a push and an overwrite in one handler build on each other", () => {
    const { model } = renderModel(ctx("input", true));
    act(() => {
      model().setTextWithHistory("");
      model().applyTextWithoutHistory("Hel");
    });
    expect(model().history).toEqual(["input", "Hel"]);
    expect(model().text).toBe("Hel");
    act(() => {
      model().applyTextWithoutHistory("Hello");
      model().undo(true);
    });
    expect(model().history).toEqual(["input"]);
    expect(model().text).toBe("input");
  });

  it("undoes with drop at 2 of 4 and redoes to what was entry 3", () => {
    const { model } = renderModel(ctx("a", false));
    act(() => {
      model().setTextWithHistory("b");
      model().setTextWithHistory("c");
      model().setTextWithHistory("d");
      model().undo();
    });
    expect(model().text).toBe("c");
    act(() => model().undo(true));
    expect(model().history).toEqual(["a", "b", "d"]);
    expect(model().index).toBe(1);
    expect(model().text).toBe("b");
    act(() => model().redo());
    expect(model().text).toBe("d");
  });

  it("leaves the history alone when applying empty text on an empty entry", () => {
    const { model } = renderModel(ctx("a", false));
    act(() => model().setTextWithHistory(""));
    const before = model().history;
    act(() => model().applyTextWithoutHistory(""));
    expect(model().history).toBe(before);
    expect(model().index).toBe(1);
  });

  it("empties the history on reset but keeps the text", () => {
    const { model } = renderModel(ctx("a", false));
    act(() => model().setTextWithHistory("b"));
    act(() => model().resetHistory());
    expect(model().history).toEqual([]);
    expect(model().index).toBe(-1);
    expect(model().text).toBe("b");
    act(() => model().undo());
    expect(model().text).toBe("b");
  });

  describe("derived flags", () => {
    it.each([
      ["not editable, unchanged", false, "sel", false, false],
      ["not editable, changed", false, "new", true, false],
      ["editable, unchanged", true, "sel", false, false],
      ["editable, changed", true, "new", false, true],
      ["editable missing counts as not editable", undefined, "new", true, false],
    ])("%s", (_, editable, text, canCopy, canRewrite) => {
      const { model } = renderModel(ctx("sel", editable));
      act(() => model().setTextWithHistory(text));
      expect(model().canCopyResult).toBe(canCopy);
      expect(model().canRewriteResult).toBe(canRewrite);
    });

    it("turns copy off again when undo returns to the selection's text", () => {
      const { model } = renderModel(ctx("sel", false));
      act(() => model().setTextWithHistory("edited"));
      expect(model().canCopyResult).toBe(true);
      act(() => model().undo());
      expect(model().canCopyResult).toBe(false);
      expect(model().canRewriteResult).toBe(false);
    });

    it("follows a new selection context without touching text or history", () => {
      const model = renderModel(ctx("sel", false));
      act(() => model.model().setTextWithHistory("edited"));
      model.setSelection(ctx("other", true));
      expect(model.model().text).toBe("edited");
      expect(model.model().history).toEqual(["sel", "edited"]);
      expect(model.model().canRewriteResult).toBe(true);
      expect(model.model().canCopyResult).toBe(false);
    });
  });

  describe("debounced push", () => {
    it("commits the last value 300 ms after the last call, once", () => {
      vi.useFakeTimers();
      const { model } = renderModel(ctx("sel", false));
      act(() => {
        model().throttledSetTextWithHistory("s");
        vi.advanceTimersByTime(200);
        model().throttledSetTextWithHistory("se");
        vi.advanceTimersByTime(200);
        model().throttledSetTextWithHistory("sel!");
        vi.advanceTimersByTime(299);
      });
      expect(model().text).toBe("sel");
      expect(model().canCopyResult).toBe(false);
      act(() => vi.advanceTimersByTime(1));
      expect(model().text).toBe("sel!");
      expect(model().history).toEqual(["sel", "sel!"]);
      act(() => vi.advanceTimersByTime(1000));
      expect(model().history).toEqual(["sel", "sel!"]);
    });
  });

  it("throws outside a provider", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    function Orphan() {
      useTextContext();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow("useTextContext must be used within a TextProvider");
    errors.mockRestore();
  });
});
