import { act, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SelectionContext } from "../bridge";
import { applyAppearance } from "../hooks/applyAppearance";
import { installFakeScheme, type FakeScheme } from "../test/fakeMatchMedia";
import { frames } from "./frames";
import { FIRST_FRAME_CHARS, ResultEditor, type ResultEditorHandle } from "./ResultEditor";
import { SHADOW_GRADIENTS, shadowsFor } from "./scrollShadows";
import { TextProvider, useTextContext, type TextContextValue } from "./text";

let scheme: FakeScheme | undefined;
afterEach(() => {
  scheme?.restore();
  document.documentElement.classList.remove("dark");
  vi.useRealTimers();
});

describe("shadowsFor", () => {
  it.each([
    ["content fits", { scrollTop: 0, clientHeight: 100, scrollHeight: 100 }, false, false],
    ["scrollable, at the top", { scrollTop: 0, clientHeight: 100, scrollHeight: 300 }, false, true],
    ["8 px from the top", { scrollTop: 8, clientHeight: 100, scrollHeight: 300 }, false, true],
    ["9 px from the top", { scrollTop: 9, clientHeight: 100, scrollHeight: 300 }, true, true],
    ["3 px above the bottom", { scrollTop: 197, clientHeight: 100, scrollHeight: 300 }, true, true],
    ["2 px above the bottom", { scrollTop: 198, clientHeight: 100, scrollHeight: 300 }, true, false],
    ["at the bottom", { scrollTop: 200, clientHeight: 100, scrollHeight: 300 }, true, false],
  ])("%s", (_, metrics, top, bottom) => {
    expect(shadowsFor(metrics)).toEqual({ top, bottom });
  });
});

const selection: SelectionContext = { text: "hello", editable: false, capture_method: "accessibility" };

function renderEditor(isStreaming = false) {
  const model: { current?: TextContextValue } = {};
  const editor = createRef<ResultEditorHandle>();
  function Probe() {
    model.current = useTextContext();
    return null;
  }
  const tree = (streaming: boolean) => (
    <TextProvider selectionCtx={selection}>
      <Probe />
      <ResultEditor isStreaming={streaming} ref={editor} />
    </TextProvider>
  );
  const view = render(tree(isStreaming));
  const area = screen.getByPlaceholderText("Paste text or type command...") as HTMLTextAreaElement;
  return {
    area,
    model: () => model.current!,
    editor,
    setStreaming: (streaming: boolean) => view.rerender(tree(streaming)),
  };
}

/** The form the style declaration gives back for a background image. */
function asStyled(image: string): string {
  const probe = document.createElement("div");
  probe.style.backgroundImage = image;
  return probe.style.backgroundImage;
}

function expectGradients(theme: "light" | "dark") {
  expect(screen.getByTestId("shadow-top").style.backgroundImage).toBe(asStyled(SHADOW_GRADIENTS[theme].top));
  expect(screen.getByTestId("shadow-bottom").style.backgroundImage).toBe(asStyled(SHADOW_GRADIENTS[theme].bottom));
}

function setMetrics(area: HTMLTextAreaElement, clientHeight: number, scrollHeight: number) {
  Object.defineProperty(area, "clientHeight", { configurable: true, value: clientHeight });
  Object.defineProperty(area, "scrollHeight", { configurable: true, value: scrollHeight });
}

const opacity = (id: string) => screen.getByTestId(id).style.opacity;

describe("ResultEditor", () => {
  it("shows the model's text, focused, with the text-area settings", () => {
    const { area } = renderEditor();
    expect(area.value).toBe("hello");
    expect(document.activeElement).toBe(area);
    expect(area.readOnly).toBe(false);
    expect(area.getAttribute("autocomplete")).toBe("off");
    expect(area.getAttribute("autocorrect")).toBe("off");
    expect(area.getAttribute("autocapitalize")).toBe("off");
    expect(area.getAttribute("spellcheck")).toBe("false");
    expect(area).toHaveClass("custom-textarea");
    expect(screen.queryByText("Generating...")).toBeNull();
  });

  it("shows typing at once and commits it to the model one pause later", () => {
    vi.useFakeTimers();
    const { area, model } = renderEditor();
    fireEvent.change(area, { target: { value: "hello w" } });
    fireEvent.change(area, { target: { value: "hello world" } });
    expect(area.value).toBe("hello world");
    expect(model().text).toBe("hello");
    act(() => vi.advanceTimersByTime(300));
    expect(model().text).toBe("hello world");
    expect(model().history).toEqual(["hello", "hello world"]);
  });

  it("follows the model's text when it changes", () => {
    const { area, model } = renderEditor();
    act(() => model().setTextWithHistory("replaced"));
    expect(area.value).toBe("replaced");
    act(() => model().undo());
    expect(area.value).toBe("hello");
  });

  it("shows a long text in two steps: first its beginning, read-only, then all of it, and loses nothing", async () => {
    const { area, model } = renderEditor();
    const long = "word ".repeat(FIRST_FRAME_CHARS / 2) + "😀" + " tail".repeat(100);
    act(() => model().setTextWithHistory(long));
    expect(area.value).toBe(long.slice(0, FIRST_FRAME_CHARS));
    expect(area.readOnly).toBe(true);
    expect(model().text).toBe(long);
    await act(() => frames(2));
    expect(area.value).toBe(long);
    expect(area.readOnly).toBe(false);
  });

  it("never cuts a surrogate pair at the end of the first step", () => {
    const { area, model } = renderEditor();
    const long = "x".repeat(FIRST_FRAME_CHARS - 1) + "😀" + "y".repeat(50);
    act(() => model().setTextWithHistory(long));
    expect(area.value).toBe("x".repeat(FIRST_FRAME_CHARS - 1));
  });

  it("is read-only with the streaming line while streaming", () => {
    const { area } = renderEditor(true);
    expect(area.readOnly).toBe(true);
    expect(screen.getByRole("status")).toHaveTextContent("Generating...");
  });

  it("selects the whole text through its handle", () => {
    const { area, editor } = renderEditor();
    act(() => editor.current!.selectAll());
    expect(area.selectionStart).toBe(0);
    expect(area.selectionEnd).toBe(5);
  });

  it("shows the shadows by scroll position", () => {
    const { area } = renderEditor();
    expect(opacity("shadow-top")).toBe("0");
    expect(opacity("shadow-bottom")).toBe("0");

    setMetrics(area, 100, 300);
    area.scrollTop = 8;
    fireEvent.scroll(area);
    expect(opacity("shadow-top")).toBe("0");
    expect(opacity("shadow-bottom")).toBe("1");

    area.scrollTop = 9;
    fireEvent.scroll(area);
    expect(opacity("shadow-top")).toBe("1");

    area.scrollTop = 198;
    fireEvent.scroll(area);
    expect(opacity("shadow-bottom")).toBe("0");

    setMetrics(area, 300, 300);
    act(() => {
      window.dispatchEvent(new Event("resize"));
    });
    expect(opacity("shadow-top")).toBe("0");
    expect(opacity("shadow-bottom")).toBe("0");
  });

  // The text area takes the new text in the same render, so the shadows are
  // measured on the content the user sees, not on the text before it.
  it("measures the shadows on the new text when the model's text changes", () => {
    const { area, model } = renderEditor();
    Object.defineProperty(area, "clientHeight", { configurable: true, value: 100 });
    Object.defineProperty(area, "scrollHeight", {
      configurable: true,
      get: () => (area.value.length > 20 ? 300 : 100),
    });
    act(() => model().setTextWithHistory("a result far longer than the area can show"));
    expect(opacity("shadow-bottom")).toBe("1");
    act(() => model().undo());
    expect(area.value).toBe("hello");
    expect(opacity("shadow-bottom")).toBe("0");
  });

  it("pulses the bottom shadow only while streaming and shown", () => {
    const { area, model, setStreaming } = renderEditor(false);
    setMetrics(area, 100, 300);
    fireEvent.scroll(area);
    expect(screen.getByTestId("shadow-bottom")).not.toHaveClass("animate-pulse");
    setStreaming(true);
    const view = screen.getByTestId("stream-view");
    setMetrics(view as HTMLTextAreaElement, 100, 300);
    act(() => model().applyTextWithoutHistory("hello and more"));
    expect(screen.getByTestId("shadow-bottom")).toHaveClass("animate-pulse");
    expect(area.readOnly).toBe(true);
    view.scrollTop = 200;
    fireEvent.scroll(view);
    expect(screen.getByTestId("shadow-bottom")).not.toHaveClass("animate-pulse");
  });

  // A text area lays out its whole value on every change; the stream's view
  // takes only each new end, and gives the text area back when the run ends.
  it("shows a stream in a view that only grows, then gives back the focused text area", () => {
    const { area, model, setStreaming } = renderEditor(false);
    expect(document.activeElement).toBe(area);
    setStreaming(true);
    const view = screen.getByTestId("stream-view");
    expect(area.hidden).toBe(true);
    expect(document.activeElement).toBe(view);
    act(() => model().setTextWithHistory(""));
    act(() => model().applyTextWithoutHistory("Hi"));
    const first = view.firstChild;
    act(() => model().applyTextWithoutHistory("Hi there"));
    expect(view.textContent).toBe("Hi there");
    expect(view.firstChild).toBe(first);
    // The hidden text area keeps up, so that nothing is lost when it returns.
    expect(area.value).toBe("Hi there");
    view.scrollTop = 40;
    fireEvent.scroll(view);

    setStreaming(false);
    expect(screen.queryByTestId("stream-view")).toBeNull();
    expect(area.hidden).toBe(false);
    expect(area.value).toBe("Hi there");
    expect(document.activeElement).toBe(area);
    expect(area.scrollTop).toBe(40);
  });

  it("leaves the focus where the user put it during a stream", () => {
    const { area, setStreaming } = renderEditor(false);
    const button = document.body.appendChild(document.createElement("button"));
    button.focus();
    setStreaming(true);
    setStreaming(false);
    expect(document.activeElement).toBe(button);
    expect(area.readOnly).toBe(false);
    button.remove();
  });

  it("selects the streaming text in its view through the handle", () => {
    const { editor, model, setStreaming } = renderEditor(false);
    setStreaming(true);
    act(() => model().applyTextWithoutHistory("hello world"));
    act(() => editor.current!.selectAll());
    expect(window.getSelection()?.toString()).toBe("hello world");
  });

  it("uses the light gradients when the app is light while the system is dark", () => {
    scheme = installFakeScheme(true);
    applyAppearance("light");
    renderEditor();
    expectGradients("light");
  });

  it("switches to the dark gradients when the root turns dark", async () => {
    renderEditor();
    await act(async () => {
      applyAppearance("dark");
      await Promise.resolve();
    });
    expectGradients("dark");
  });
});
