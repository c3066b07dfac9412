import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { StrictMode, useLayoutEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SelectionContext } from "../bridge";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { frames } from "./frames";
import type { PanelBodyProps } from "./lifecycle";
import { PanelApp } from "./PanelApp";

let shell: FakeShell;
let body: PanelBodyProps | undefined;

/** Stands in for the panel's content: shows what it was given, edits through the text cell. */
function ProbeBody(props: PanelBodyProps) {
  useLayoutEffect(() => {
    body = props;
  });
  return (
    <div data-testid="body" data-stage={props.stage} data-editable={String(props.selectionCtx.editable)}>
      {props.selectionCtx.text}
    </div>
  );
}

const context = (over: Partial<SelectionContext> = {}): SelectionContext => ({
  text: "Hello world",
  editable: true,
  source_app: "org.gnome.TextEditor",
  capture_method: "accessibility",
  ...over,
});

/** Mounts the root with the probe as content, or with the real content for `withEditor`. */
async function mountPanel(withEditor = false) {
  container = render(<StrictMode>{withEditor ? <PanelApp /> : <PanelApp Body={ProbeBody} />}</StrictMode>).container;
  await waitFor(() => {
    expect(shell.listenerCount("shortcut-triggered-with-text")).toBe(1);
    expect(shell.listenerCount("shortcut-triggered")).toBe(1);
    expect(shell.listenerCount("window://blur")).toBe(1);
    expect(shell.listenerCount("window://focus")).toBe(1);
  });
}

let container: HTMLElement;
const isOpen = () => container.querySelector("[data-stage]")?.getAttribute("data-stage") === "open";
const tracked = (event: string) => shell.tracked().filter(([name]) => name === event);
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

async function openWithContext(ctx: SelectionContext = context()) {
  act(() => shell.emit("shortcut-triggered-with-text", ctx));
  await waitFor(() => expect(isOpen()).toBe(true));
}

async function openWithoutSelection() {
  act(() => shell.emit("shortcut-triggered", { error: "unable-to-select-text" }));
  await waitFor(() => expect(isOpen()).toBe(true));
}

/** The native side hides the window on the focus loss, as it does after its first 300 ms. */
async function loseFocus() {
  act(() => shell.blur(true));
  await waitFor(() => expect(isOpen()).toBe(false));
}

beforeEach(() => {
  shell = installFakeShell();
  body = undefined;
});
afterEach(() => {
  shell.uninstall();
  vi.restoreAllMocks();
});

describe("PanelApp openings", () => {
  it("draws nothing while closed, and again after a closing", async () => {
    await mountPanel(true);
    expect(isOpen()).toBe(false);
    expect(screen.getByTestId("panel")).not.toBeVisible();
    await openWithContext();
    expect(screen.getByTestId("panel")).toBeVisible();
    await loseFocus();
    expect(screen.getByTestId("panel")).not.toBeVisible();
  });

  it("opens with a context and reports it", async () => {
    await mountPanel();
    await openWithContext();
    expect(screen.getByTestId("body")).toHaveTextContent("Hello world");
    expect(body?.currentTextRef.current).toBe("Hello world");
    await settle();
    const opened = tracked("panel_opened");
    expect(opened).toEqual([
      [
        "panel_opened",
        { source_app: "org.gnome.TextEditor", text_length: 11, capture_method: "accessibility", report_os: true },
      ],
    ]);
    expect(Object.keys(opened[0][1] as object)).toEqual(["source_app", "text_length", "capture_method", "report_os"]);
  });

  it("counts the text in UTF-16 code units and names unknown sources", async () => {
    await mountPanel();
    await openWithContext({ text: "naïve 😀", editable: false });
    await settle();
    expect(tracked("panel_opened")[0][1]).toEqual({
      source_app: "unknown",
      text_length: 8,
      capture_method: "unknown",
      report_os: true,
    });
  });

  it("stays closed on a context with a capture error and reports the failure", async () => {
    await mountPanel();
    act(() =>
      shell.emit(
        "shortcut-triggered-with-text",
        context({ text: "", editable: false, capture_method: "clipboard_fallback", capture_error: "timeout" }),
      ),
    );
    await settle();
    expect(isOpen()).toBe(false);
    const failed = tracked("text_capture_failed");
    expect(failed).toEqual([
      [
        "text_capture_failed",
        { source_app: "org.gnome.TextEditor", method_attempted: "clipboard_fallback", error: "timeout" },
      ],
    ]);
    expect(Object.keys(failed[0][1] as object)).toEqual(["source_app", "method_attempted", "error"]);
    expect(tracked("panel_opened")).toEqual([]);
  });

  it("opens without a selection: the failure first, then an empty, non-editable panel", async () => {
    await mountPanel();
    await openWithoutSelection();
    await settle();
    expect(shell.tracked()).toEqual([
      ["text_capture_failed", { error: "unable-to-select-text", source_app: "unknown", capture_method: "all_failed" }],
      ["panel_opened", { source_app: "no_selection", text_length: 0, capture_method: "none", report_os: true }],
    ]);
    expect(Object.keys(shell.tracked()[0][1] as object)).toEqual(["error", "source_app", "capture_method"]);
    expect(screen.getByTestId("body")).toHaveTextContent("");
    expect(screen.getByTestId("body")).toHaveAttribute("data-editable", "false");
  });

  it("sends no capture failure for a shortcut payload without an error", async () => {
    await mountPanel();
    act(() => shell.emit("shortcut-triggered", { error: null }));
    await waitFor(() => expect(isOpen()).toBe(true));
    await settle();
    expect(tracked("text_capture_failed")).toEqual([]);
    expect(tracked("panel_opened")).toHaveLength(1);
  });

  it.each([
    ["a context", context(), true, "panel_opened"],
    ["a context with a capture error", context({ capture_error: "permission_denied" }), false, "text_capture_failed"],
  ])("opens on focus when the core holds %s", async (_, pending, opens, event) => {
    shell.handle("consume_pending_context", () => pending);
    await mountPanel();
    act(() => shell.focus());
    await waitFor(() => expect(tracked(event)).toHaveLength(1));
    expect(isOpen()).toBe(opens);
    expect(shell.callsOf("consume_pending_context")).toHaveLength(1);
  });

  it("does nothing on focus when nothing is pending", async () => {
    await mountPanel();
    act(() => shell.focus());
    await waitFor(() => expect(shell.callsOf("consume_pending_context")).toHaveLength(1));
    await settle();
    expect(isOpen()).toBe(false);
    expect(shell.tracked()).toEqual([]);
  });

  it("takes both roads of one showing: two reports, one content", async () => {
    const ctx = context();
    shell.handle("consume_pending_context", () => ctx);
    await mountPanel();
    act(() => shell.focus());
    await waitFor(() => expect(isOpen()).toBe(true));
    const first = body;
    body!.currentTextRef.current = "edited meanwhile";
    await openWithContext({ ...ctx, source_app: "other.app" });
    await waitFor(() => expect(tracked("panel_opened")).toHaveLength(2));
    expect(body?.selectionCtx.source_app).toBe("other.app");
    expect(body?.currentTextRef).toBe(first?.currentTextRef);
    expect(body?.currentTextRef.current).toBe("edited meanwhile");
  });
});

describe("PanelApp closing", () => {
  it("dismisses in order: the record first, then hide_app, then the window", async () => {
    const order: string[] = [];
    shell.handle("hide_app", () => {
      order.push("hide_app");
      return null;
    });
    shell.handle("plugin:window|hide", () => {
      order.push("hide");
      shell.window.visible = false;
      return null;
    });
    await mountPanel();
    await openWithContext();
    await act(() => body!.onDismiss());
    expect(order).toEqual(["hide_app", "hide"]);
    expect(isOpen()).toBe(false);
    await settle();
    expect(tracked("panel_closed")[0][1]).toMatchObject({ close_method: "escape" });
  });

  it("records the close method before hide_app takes the focus away", async () => {
    await mountPanel();
    await openWithContext();
    // Re-activating the source application makes the panel lose the focus, and
    // the core hides it, before hide_app answers.
    shell.handle("hide_app", () => {
      shell.blur(true);
      return new Promise((resolve) => setTimeout(() => resolve(null), 20));
    });
    await act(() => body!.onDismiss("replace"));
    await settle();
    expect(tracked("panel_closed")).toHaveLength(1);
    expect(tracked("panel_closed")[0][1]).toMatchObject({ close_method: "replace" });
  });

  it("hides the window and closes even when hide_app fails", async () => {
    shell.handle("hide_app", () => {
      throw "Not available: org.gnome.TextEditor";
    });
    await mountPanel();
    await openWithContext();
    shell.window.visible = true;
    await act(() => body!.onDismiss("escape"));
    expect(shell.callsOf("plugin:window|hide")).toHaveLength(1);
    expect(shell.window.visible).toBe(false);
    expect(isOpen()).toBe(false);
    await settle();
    expect(tracked("panel_closed")[0][1]).toMatchObject({ close_method: "escape" });
  });

  it("closes on focus loss with the whole record", async () => {
    const now = vi.spyOn(Date, "now").mockReturnValue(1_000_000);
    await mountPanel();
    await openWithContext();
    now.mockReturnValue(1_004_321);
    await loseFocus();
    await settle();
    const closed = tracked("panel_closed");
    expect(closed).toEqual([
      ["panel_closed", { outcome: "dismissed", action_id: null, dwell_ms: 4321, close_method: "blur" }],
    ]);
    expect(Object.keys(closed[0][1] as object)).toEqual(["outcome", "action_id", "dwell_ms", "close_method"]);
  });

  it("reports the later of two outcomes", async () => {
    await mountPanel();
    await openWithContext();
    body!.onOutcome("error", "fix-grammar");
    body!.onOutcome("action_completed", "shorten");
    await loseFocus();
    await settle();
    expect(tracked("panel_closed")[0][1]).toMatchObject({ outcome: "action_completed", action_id: "shorten" });
  });

  it("starts each opening with a fresh record", async () => {
    await mountPanel();
    await openWithContext();
    body!.onOutcome("cancelled", "shorten");
    await act(() => body!.onDismiss("copy_close"));
    await openWithContext();
    await loseFocus();
    await settle();
    expect(tracked("panel_closed").map(([, data]) => data)).toMatchObject([
      { outcome: "cancelled", action_id: "shorten", close_method: "copy_close" },
      { outcome: "dismissed", action_id: null, close_method: "blur" },
    ]);
  });

  it("keeps the content while the core keeps the window shown after an early focus loss", async () => {
    await mountPanel();
    await openWithContext();
    shell.window.visible = true;
    // The page asked once as it started.
    const asked = shell.callsOf("plugin:window|is_visible").length;
    act(() => shell.blur(false));
    await waitFor(() => expect(shell.callsOf("plugin:window|is_visible")).toHaveLength(asked + 1));
    await settle();
    expect(isOpen()).toBe(true);
    expect(tracked("panel_closed")).toEqual([]);
    await loseFocus();
    await settle();
    expect(tracked("panel_closed")).toHaveLength(1);
  });

  it("closes on focus loss when the window's visibility cannot be read", async () => {
    shell.handle("plugin:window|is_visible", () => {
      throw "window not found";
    });
    await mountPanel();
    await openWithContext();
    act(() => shell.blur(false));
    await waitFor(() => expect(isOpen()).toBe(false));
  });
});

describe("PanelApp last text", () => {
  it.each([
    ["blur", "edited text", "last_text"],
    ["escape", "edited text", "last_text"],
    ["copy_close", "", "none"],
    ["replace", "", "none"],
  ] as const)(
    "after closing by %s the next opening without a selection shows %j",
    async (method, shown, captureMethod) => {
      await mountPanel();
      await openWithContext();
      body!.currentTextRef.current = "edited text";
      if (method === "blur") await loseFocus();
      else await act(() => body!.onDismiss(method));
      await openWithoutSelection();
      expect(body?.selectionCtx).toEqual({ text: shown, editable: false });
      expect(body?.currentTextRef.current).toBe(shown);
      await settle();
      expect(tracked("panel_opened").at(-1)?.[1]).toEqual({
        source_app: "no_selection",
        text_length: shown.length,
        capture_method: captureMethod,
        report_os: true,
      });
    },
  );
});

describe("PanelApp opened from the tray", () => {
  it("shows what is selected now: nothing, not the last text", async () => {
    await mountPanel();
    await openWithContext();
    body!.currentTextRef.current = "earlier word";
    await act(() => body!.onDismiss("escape"));
    act(() => shell.emit("shortcut-triggered", { error: "unable-to-select-text", from_tray: true }));
    await waitFor(() => expect(isOpen()).toBe(true));
    expect(body?.selectionCtx).toEqual({ text: "", editable: false });
    expect(body?.currentTextRef.current).toBe("");
    await settle();
    expect(tracked("panel_opened").at(-1)?.[1]).toMatchObject({ text_length: 0, capture_method: "none" });

    // The shortcut's next opening without a selection still offers the text the user left.
    body!.currentTextRef.current = "kept by the user";
    await act(() => body!.onDismiss("escape"));
    await openWithoutSelection();
    expect(body?.selectionCtx).toEqual({ text: "kept by the user", editable: false });
  });
});

describe("PanelApp keep window", () => {
  it("keeps the panel through focus loss and Dismiss while on", async () => {
    await mountPanel();
    await openWithContext();
    act(() => body!.onKeepToggle());
    expect(body?.isKeeping).toBe(true);
    await waitFor(() =>
      expect(shell.callsOf("set_keep_window")).toEqual([{ cmd: "set_keep_window", args: { keep: true } }]),
    );
    act(() => shell.blur(false));
    await settle();
    expect(isOpen()).toBe(true);
    await act(() => body!.onDismiss("escape"));
    expect(isOpen()).toBe(true);
    expect(shell.callsOf("hide_app")).toEqual([]);

    act(() => body!.onKeepToggle());
    await waitFor(() => expect(shell.callsOf("set_keep_window").at(-1)?.args).toEqual({ keep: false }));
    await loseFocus();
  });

  it("restores the flag and logs when set_keep_window fails", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    shell.handle("set_keep_window", () => {
      throw "no state";
    });
    await mountPanel();
    await openWithContext();
    act(() => body!.onKeepToggle());
    expect(body?.isKeeping).toBe(true);
    await waitFor(() => expect(body?.isKeeping).toBe(false));
    expect(logged).toHaveBeenCalledWith("Failed to toggle keep window:", "no state");
    await loseFocus();
  });
});

describe("PanelApp with the editor", () => {
  /** Waits out the typing debounce, with React's work from the commit done. */
  const typingPause = () => act(() => new Promise((resolve) => setTimeout(resolve, 350)));

  it("opens in the content built while closed; each closing builds a fresh one for the next opening", async () => {
    await mountPanel(true);
    const waiting = screen.getByTestId("panel");
    await openWithContext(context({ text: "first" }));
    expect(screen.getByTestId("panel")).toBe(waiting);
    const area = screen.getByRole("textbox");
    expect(area).toHaveValue("first");
    expect(area).toHaveFocus();
    fireEvent.change(area, { target: { value: "first, edited" } });
    await typingPause();

    await loseFocus();
    expect(screen.getByTestId("panel")).not.toBe(waiting);
    await openWithContext(context({ text: "second" }));
    expect(screen.getByRole("textbox")).toHaveValue("second");
    // A history of its own: nothing of the first opening to go back to.
    fireEvent.keyDown(window, { code: "KeyZ", ctrlKey: true });
    expect(screen.getByRole("textbox")).toHaveValue("second");
  });

  it("acts on no key and asks the service nothing while it waits closed", async () => {
    await mountPanel(true);
    fireEvent.keyDown(window, { code: "Escape" });
    fireEvent.keyDown(window, { code: "Comma", ctrlKey: true });
    await settle();
    expect(shell.callsOf("hide_app")).toEqual([]);
    expect(shell.callsOf("open_settings")).toEqual([]);
    expect(shell.callsOf("get_actions")).toEqual([]);
    await openWithContext();
    await waitFor(() => expect(shell.callsOf("get_actions")).toHaveLength(1));
  });

  // A key the page leaves unhandled goes back to the window; when the closing has hidden the window
  // by then, the toolkit drops it, and the next opening's first key press goes with it.
  it("marks handled every key no open content acts on: while closed, and from the start of a closing", async () => {
    let answerHideApp: (value: null) => void = () => undefined;
    shell.handle("hide_app", () => new Promise((resolve) => (answerHideApp = resolve)));
    await mountPanel(true);
    const handled = (init: KeyboardEventInit) => !fireEvent.keyDown(window, init);
    const keys: KeyboardEventInit[] = [{ code: "Escape" }, { code: "KeyQ", key: "q" }, { code: "ShiftLeft" }];
    expect(keys.map(handled)).toEqual([true, true, true]);
    expect(shell.callsOf("hide_app")).toEqual([]);

    await openWithContext();
    // Open, the content decides: a lone Shift is nobody's.
    expect(handled({ code: "ShiftLeft" })).toBe(false);
    expect(handled({ code: "Escape" })).toBe(true);
    await waitFor(() => expect(shell.callsOf("hide_app")).toHaveLength(1));
    // Closing, still drawn open until the window is hidden.
    expect(isOpen()).toBe(true);
    expect(keys.map(handled)).toEqual([true, true, true]);
    await act(async () => answerHideApp(null));
    await waitFor(() => expect(isOpen()).toBe(false));
    expect(shell.callsOf("plugin:window|hide")).toHaveLength(1);
    expect(keys.map(handled)).toEqual([true, true, true]);

    // The next opening's content acts on its keys again.
    await openWithContext(context({ text: "next" }));
    expect(handled({ code: "ShiftLeft" })).toBe(false);
  });

  it("closes with Escape pressed in the task of the opening's event", async () => {
    await mountPanel(true);
    shell.window.visible = true;
    let prevented = false;
    // One task: the opening's event, then the key, with no drawing between them.
    act(() => {
      shell.emit("shortcut-triggered-with-text", context({ text: "closed at once" }));
      prevented = !fireEvent.keyDown(window, { code: "Escape" });
    });
    expect(prevented).toBe(true);
    await waitFor(() => expect(isOpen()).toBe(false));
    expect(shell.callsOf("hide_app")).toHaveLength(1);
    expect(shell.window.visible).toBe(false);
    await settle();
    expect(tracked("panel_closed")[0][1]).toMatchObject({ close_method: "escape" });
  });

  it.each([
    ["with a selection", () => shell.emit("shortcut-triggered-with-text", context({ text: "drawn at once" }))],
    ["without one", () => shell.emit("shortcut-triggered", { error: "unable-to-select-text" })],
  ])("draws an opening %s in the task of its event, before any other task runs", async (_, emit) => {
    await mountPanel(true);
    // Outside act, which would render what is scheduled when it ends.
    const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const previous = actEnvironment.IS_REACT_ACT_ENVIRONMENT;
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    let drawnAtOnce: boolean;
    try {
      emit();
      drawnAtOnce = isOpen();
    } finally {
      actEnvironment.IS_REACT_ACT_ENVIRONMENT = previous;
    }
    expect(drawnAtOnce).toBe(true);
    await settle();
  });

  it.each([
    ["with the entry animation where the screen blends the window", true],
    ["without it where it does not", false],
  ])("answers the shell's reveal once the opening's text is painted, %s", async (_, animate) => {
    await mountPanel(true);
    let revealed = false;
    const reveal = window.__LEXORIN_REVEAL__!(animate).then(() => void (revealed = true));
    await act(() => frames(3));
    expect(revealed).toBe(false);

    act(() => shell.emit("shortcut-triggered-with-text", context({ text: "the opening's text" })));
    expect(revealed).toBe(false);
    await act(() => reveal);
    expect(screen.getByRole("textbox")).toHaveValue("the opening's text");
    expect(screen.getByTestId("panel").classList.contains("animate-panel-enter")).toBe(animate);
  });

  it.each([
    ["with the selection it left behind", "the selection", "the selection"],
    ["empty when it left none", null, ""],
  ])(
    "shown before the page listened, opens as it starts, %s, and answers the reveal asked after",
    async (_, pending, shown) => {
      shell.window.visible = true;
      shell.window.focused = true;
      shell.handle("consume_pending_context", () => (pending ? context({ text: pending }) : null));
      await mountPanel(true);
      await waitFor(() => expect(screen.getByRole("textbox")).toHaveValue(shown));
      await act(() => window.__LEXORIN_REVEAL__!(false));
      expect(screen.getByTestId("panel").classList.contains("animate-panel-enter")).toBe(false);

      // The next showing waits for its own context: nothing left over answers it.
      act(() => shell.blur(true));
      let revealed = false;
      const reveal = window.__LEXORIN_REVEAL__!(false).then(() => void (revealed = true));
      await act(() => frames(3));
      expect(revealed).toBe(false);
      act(() => shell.emit("shortcut-triggered-with-text", context({ text: "the next text" })));
      await act(() => reveal);
      expect(screen.getByRole("textbox")).toHaveValue("the next text");
    },
  );

  it("brings a typed edit back as the last text after Escape", async () => {
    await mountPanel(true);
    await openWithContext(context({ text: "draft" }));
    const area = screen.getByPlaceholderText("Paste text or type command...");
    fireEvent.change(area, { target: { value: "draft, edited" } });
    await typingPause();
    fireEvent.keyDown(window, { code: "Escape", key: "Escape" });
    await waitFor(() => expect(isOpen()).toBe(false));

    act(() => shell.emit("shortcut-triggered", { error: "unable-to-select-text" }));
    await waitFor(() => expect(isOpen()).toBe(true));
    expect(screen.getByPlaceholderText("Paste text or type command...")).toHaveValue("draft, edited");
  });

  it("undoes and redoes typing with Ctrl+Z and Ctrl+Shift+Z", async () => {
    await mountPanel(true);
    await openWithContext(context({ text: "draft" }));
    const area = screen.getByPlaceholderText("Paste text or type command...");
    fireEvent.change(area, { target: { value: "draft, edited" } });
    await typingPause();
    fireEvent.keyDown(window, { code: "KeyZ", key: "z", ctrlKey: true });
    expect(area).toHaveValue("draft");
    fireEvent.keyDown(window, { code: "KeyZ", key: "Z", ctrlKey: true, shiftKey: true });
    expect(area).toHaveValue("draft, edited");
  });
});
