import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { SelectionContext } from "../bridge";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { cacheActions } from "./actionbar/actionCache";
import { PanelProviders } from "./PanelProviders";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const ACTIONS = [
  { key: "fix", label: "Fix Grammar", icon: "spellcheck" },
  { key: "shorter", label: "Shorter", icon: "compress" },
];
const READ_ONLY: SelectionContext = { text: "hello world", editable: false, capture_method: "accessibility" };
const EDITABLE: SelectionContext = { ...READ_ONLY, editable: true, source_app: "org.gnome.gedit" };

let shell: FakeShell;
let clipboard: string[];

beforeEach(() => {
  cacheActions([]);
  shell = installFakeShell({
    handlers: {
      get_actions: () => ACTIONS,
      stream_llm_action: () => null,
      cancel_llm_stream: () => null,
      replace_in_source: () => null,
      open_settings: () => null,
      login: () => null,
    },
  });
  clipboard = [];
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (text: string) => void clipboard.push(text) },
  });
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

function setup(ctx: SelectionContext = READ_ONLY, isKeeping = false) {
  const onDismiss = vi.fn(async () => {});
  const onOutcome = vi.fn();
  const currentTextRef = { current: "" };
  const { unmount } = render(
    <PanelProviders
      selectionCtx={ctx}
      onDismiss={onDismiss}
      onOutcome={onOutcome}
      currentTextRef={currentTextRef}
      isKeeping={isKeeping}
      onKeepToggle={() => undefined}
    />,
  );
  return { onDismiss, onOutcome, currentTextRef, unmount };
}

const settle = () => act(async () => {});
const textArea = () => screen.getByRole("textbox") as HTMLTextAreaElement;
// What the editor shows: a running stream has a view of its own.
const shownText = () => {
  const box = screen.getByRole("textbox");
  return box instanceof HTMLTextAreaElement ? box.value : box.textContent;
};
const press = (init: KeyboardEventInit) => act(() => void fireEvent.keyDown(window, init));
const streamCalls = () => shell.callsOf("stream_llm_action").map((c) => c.args);
const lastRequestId = () => String(streamCalls().at(-1)?.requestId);
const chunk = (payload: Record<string, unknown>, requestId = lastRequestId()) =>
  act(() => shell.emit("llm-chunk", { request_id: requestId, ...payload }));
/** Lets one animation frame pass: streamed text reaches the editor once per frame. */
const frame = () =>
  act(async () => {
    if (vi.isFakeTimers()) vi.advanceTimersByTime(20);
    else await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
  });
const tokens = async (...pieces: string[]) => {
  for (const token of pieces) await chunk({ done: false, token });
  await frame();
};
const tracked = (event: string) =>
  shell
    .tracked()
    .filter(([e]) => e === event)
    .map(([, data]) => data);

async function runAction(label = "Fix Grammar") {
  fireEvent.click(within(screen.getByTestId("toolbar")).getByText(label));
  await settle();
}

async function openPanel(ctx?: SelectionContext, isKeeping?: boolean) {
  const handles = setup(ctx, isKeeping);
  await settle();
  return handles;
}

describe("a run", () => {
  it("streams into the text, sends its events in order and ends on done", async () => {
    const { onOutcome, currentTextRef } = await openPanel();
    await runAction("Shorter");
    expect(streamCalls()).toEqual([{ text: "hello world", action: "shorter", requestId: expect.stringMatching(UUID) }]);
    const [triggered] = tracked("action_triggered") as Array<Record<string, unknown>>;
    expect(Object.entries(triggered)).toEqual([
      ["action_id", "shorter"],
      ["request_id", lastRequestId()],
      ["input_method", "mouse"],
      ["text_chars", 11],
      ["position", 2],
      ["from_overflow", false],
    ]);
    expect(screen.getByText("Generating...")).toBeInTheDocument();
    await tokens("Hi", " there");
    await chunk({ done: false, token: "ignored" }, "another-request");
    expect(shownText()).toBe("Hi there");
    expect(currentTextRef.current).toBe("Hi there");
    await chunk({ done: true, cancelled: false });
    expect(onOutcome).toHaveBeenCalledWith("action_completed", "shorter");
    expect(screen.queryByText("Generating...")).toBeNull();
    expect(screen.getByTestId("word-count")).toHaveTextContent("2 WORDS");
    // The result is one undo step after the input.
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("hello world");
  });

  it("a second run starts on the first result; undo walks back through both", async () => {
    await openPanel();
    await runAction();
    await tokens("first");
    await chunk({ done: true, cancelled: false });
    await runAction("Shorter");
    expect(streamCalls()[1].text).toBe("first");
    await tokens("second");
    await chunk({ done: true, cancelled: false });
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("first");
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("hello world");
    expect(tracked("panel_shortcut_used")).toEqual([{ shortcut: "undo" }, { shortcut: "undo" }]);
  });

  it("on a panel opened with an empty text, the empty input stays one undo step back", async () => {
    await openPanel({ text: "", editable: false });
    await runAction();
    await tokens("Result");
    await chunk({ done: true, cancelled: false });
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("");
    press({ code: "KeyZ", ctrlKey: true, shiftKey: true });
    expect(textArea().value).toBe("Result");
  });

  it("a failed call and an error piece: banner, error outcome, error_shown; the banner outlives a later run", async () => {
    const { onOutcome } = await openPanel();
    shell.handle("stream_llm_action", () => {
      throw "Failed to start stream: refused";
    });
    await runAction();
    expect(onOutcome).toHaveBeenLastCalledWith("error", "fix");
    expect(screen.getByRole("alert")).toHaveTextContent("Failed to start stream: refused");
    expect(Object.entries(tracked("error_shown")[0] as object)).toEqual([
      ["error_type", "Failed to start stream: refused"],
      ["action_id", "fix"],
      ["request_id", lastRequestId()],
    ]);
    shell.handle("stream_llm_action", () => null);
    await runAction();
    await tokens("partial");
    await chunk({ done: true, error: "Rate limit exceeded" });
    expect(screen.getByRole("alert")).toHaveTextContent("Rate limit exceeded");
    expect(textArea().value).toBe("partial");
    await runAction();
    await chunk({ done: true, cancelled: false });
    expect(screen.getByRole("alert")).toHaveTextContent("Rate limit exceeded");
    fireEvent.click(screen.getByRole("button", { name: "Close error message" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("pieces within one frame", () => {
  // No frame is drawn meanwhile: what the text shows comes from the end itself.
  beforeEach(() => {
    vi.stubGlobal("requestAnimationFrame", () => 1);
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["the end", { done: true, cancelled: false }],
    ["a failure", { error: "Stream read error: reset" }],
  ])("then %s: the whole result is in the text at once, in order", async (_, end) => {
    await openPanel();
    await runAction();
    for (const token of ["one ", "two ", "three"]) await chunk({ done: false, token });
    await chunk(end);
    expect(textArea().value).toBe("one two three");
  });
});

describe("Stop", () => {
  it("before the first piece: text and history unchanged, action_cancelled with 0 characters", async () => {
    const { onOutcome, onDismiss } = await openPanel();
    await runAction();
    const requestId = lastRequestId();
    press({ code: "Escape" });
    await settle();
    expect(shell.callsOf("cancel_llm_stream").map((c) => c.args)).toEqual([{ requestId }]);
    const [cancelled] = tracked("action_cancelled") as Array<Record<string, unknown>>;
    expect(Object.keys(cancelled)).toEqual(["request_id", "action_id", "cancel_after_ms", "chars_received"]);
    expect(cancelled).toMatchObject({ request_id: requestId, action_id: "fix", chars_received: 0 });
    expect(onOutcome).toHaveBeenLastCalledWith("cancelled", "fix");
    expect(onDismiss).not.toHaveBeenCalled();
    expect(textArea().value).toBe("hello world");
    await chunk({ done: true, cancelled: true }, requestId);
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("hello world");
  });

  it("after some pieces drops the partial result, which redo cannot bring back", async () => {
    await openPanel();
    await runAction();
    await tokens("part", "ial");
    fireEvent.click(screen.getByRole("button", { name: /Stop/ }));
    await settle();
    expect(tracked("action_cancelled")[0]).toMatchObject({ chars_received: 7 });
    expect(textArea().value).toBe("hello world");
    await tokens("late");
    expect(textArea().value).toBe("hello world");
    press({ code: "KeyZ", ctrlKey: true, shiftKey: true });
    expect(textArea().value).toBe("hello world");
  });

  it("with pieces not yet drawn: no later frame brings the partial result back", async () => {
    await openPanel();
    await runAction();
    await tokens("part");
    await chunk({ done: false, token: "ial" });
    fireEvent.click(screen.getByRole("button", { name: /Stop/ }));
    await settle();
    await frame();
    expect(tracked("action_cancelled")[0]).toMatchObject({ chars_received: 7 });
    expect(textArea().value).toBe("hello world");
  });

  it("after some pieces on an empty text shows the empty text again", async () => {
    await openPanel({ text: "", editable: false });
    await runAction();
    await tokens("part");
    press({ code: "Escape" });
    await settle();
    expect(textArea().value).toBe("");
    press({ code: "KeyZ", ctrlKey: true, shiftKey: true });
    expect(textArea().value).toBe("");
  });

  it("a failed cancel sends nothing but still ends the run and drops the partial result", async () => {
    const { onOutcome } = await openPanel();
    shell.handle("cancel_llm_stream", () => {
      throw "no such stream";
    });
    await runAction();
    await tokens("x");
    press({ code: "Escape" });
    press({ code: "Escape" });
    await settle();
    expect(shell.callsOf("cancel_llm_stream")).toHaveLength(1);
    expect(tracked("action_cancelled")).toEqual([]);
    expect(onOutcome).not.toHaveBeenCalled();
    expect(textArea().value).toBe("hello world");
    expect(screen.getByRole("button", { name: /Close/ })).toBeInTheDocument();
  });
});

describe("a sign-in on the way", () => {
  it('"auth-required" then a refresh within 2 s: the retry streams under a new id, old pieces ignored', async () => {
    vi.useFakeTimers();
    await openPanel();
    await runAction();
    const first = lastRequestId();
    await chunk({ done: true, error: "auth-required" });
    expect(screen.getByText("Generating...")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1500));
    act(() => shell.emit("auth-token-refreshed", null));
    await settle();
    expect(streamCalls()).toHaveLength(2);
    const second = lastRequestId();
    expect(second).not.toBe(first);
    expect(second).toMatch(UUID);
    expect(streamCalls()[1]).toMatchObject({ text: "hello world", action: "fix" });
    await chunk({ done: false, token: "old" }, first);
    await tokens("new");
    expect(shownText()).toBe("new");
    await act(async () => vi.advanceTimersByTime(5000));
    expect(screen.queryByTestId("sign-in")).toBeNull();
    expect(tracked("error_shown")).toEqual([]);
  });

  it('"auth-required" then "auth-changed": the run still waits for a refresh, and the prompt comes after 2 s', async () => {
    vi.useFakeTimers();
    await openPanel();
    await runAction();
    await chunk({ done: true, error: "auth-required" });
    await act(async () => vi.advanceTimersByTime(500));
    act(() => shell.emit("auth-changed", null));
    await settle();
    expect(streamCalls()).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1500));
    expect(screen.getByTestId("sign-in")).toBeInTheDocument();
  });

  it('"auth-required" and no refresh: the prompt after 2 s; signing in reruns on the saved input', async () => {
    vi.useFakeTimers();
    await openPanel();
    await runAction();
    await chunk({ done: true, error: "auth-required" });
    await act(async () => vi.advanceTimersByTime(1999));
    expect(screen.queryByTestId("sign-in")).toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByTestId("sign-in")).toBeInTheDocument();
    expect(tracked("error_shown")).toEqual([{ error_type: "auth_required" }]);
    fireEvent.click(screen.getByRole("button", { name: /Sign In/ }));
    await settle();
    await settle();
    expect(shell.callsOf("login")).toHaveLength(1);
    expect(screen.queryByTestId("sign-in")).toBeNull();
    expect(streamCalls()).toHaveLength(2);
    expect(streamCalls()[1]).toMatchObject({ text: "hello world", action: "fix" });
  });

  it("Stop while waiting: cancelled, the prompt stays, and signing in does not restart the run", async () => {
    vi.useFakeTimers();
    const { onOutcome } = await openPanel();
    await runAction();
    await chunk({ done: true, error: "auth-required" });
    await act(async () => vi.advanceTimersByTime(2000));
    press({ code: "Escape" });
    await settle();
    expect(onOutcome).toHaveBeenLastCalledWith("cancelled", "fix");
    expect(tracked("action_cancelled")).toHaveLength(1);
    expect(screen.getByTestId("sign-in")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Sign In/ }));
    await settle();
    await settle();
    expect(streamCalls()).toHaveLength(1);
  });
});

it("a sign-in that completes after the panel closed starts no run", async () => {
  vi.useFakeTimers();
  let finishLogin: () => void = () => undefined;
  shell.handle("login", () => new Promise<null>((resolve) => (finishLogin = () => resolve(null))));
  const { unmount } = await openPanel();
  await runAction();
  await chunk({ done: true, error: "auth-required" });
  await act(async () => vi.advanceTimersByTime(2000));
  fireEvent.click(screen.getByRole("button", { name: /Sign In/ }));
  await settle();
  expect(shell.callsOf("login")).toHaveLength(1);
  // The browser takes the focus, and with it the panel closes.
  unmount();
  await act(async () => finishLogin());
  await settle();
  expect(streamCalls()).toHaveLength(1);
});

it("a start that fails after the panel closed reports nothing", async () => {
  let refuse: () => void = () => undefined;
  shell.handle("stream_llm_action", () => new Promise((_resolve, reject) => (refuse = () => reject("refused"))));
  const { onOutcome, unmount } = await openPanel();
  await runAction();
  unmount();
  await act(async () => refuse());
  await settle();
  expect(onOutcome).not.toHaveBeenCalled();
  expect(tracked("error_shown")).toEqual([]);
});

it("closing the panel while a run waits for a sign-in drops its retry and both prompts' timers", async () => {
  vi.useFakeTimers();
  let actionsAnswer = "auth-required";
  shell.handle("get_actions", () => {
    if (actionsAnswer) throw actionsAnswer;
    return ACTIONS;
  });
  cacheActions([{ id: "fix", label: "Fix Grammar", icon: "x" }]);
  const { unmount } = await openPanel();
  await runAction();
  await chunk({ done: true, error: "auth-required" });
  unmount();
  actionsAnswer = "";
  await act(async () => vi.advanceTimersByTime(10_000));
  act(() => shell.emit("auth-token-refreshed", null));
  await settle();
  expect(tracked("error_shown")).toEqual([]);
  expect(streamCalls()).toHaveLength(1);
  expect(shell.callsOf("get_actions")).toHaveLength(1);
  expect(shell.listenerCount("llm-chunk")).toBe(0);
});

describe("Copy & Close and Replace", () => {
  it("after a completed run: result_copied in order, the text on the clipboard, closed with copy_close", async () => {
    const { onDismiss } = await openPanel();
    await runAction();
    await tokens("Result!");
    await chunk({ done: true, cancelled: false });
    press({ code: "KeyC", ctrlKey: true, shiftKey: true });
    await settle();
    const [copied] = tracked("result_copied") as Array<Record<string, unknown>>;
    expect(Object.keys(copied)).toEqual(["request_id", "action_id", "output_chars", "method", "time_to_copy_ms"]);
    expect(copied).toMatchObject({ action_id: "fix", output_chars: 7, method: "shortcut" });
    expect(clipboard).toEqual(["Result!"]);
    expect(onDismiss).toHaveBeenCalledWith("copy_close");
    expect(tracked("panel_shortcut_used")).toEqual([{ shortcut: "copy_close" }]);
  });

  it("after editing by hand without a run: copied without result_copied", async () => {
    vi.useFakeTimers();
    const { onDismiss } = await openPanel();
    fireEvent.change(textArea(), { target: { value: "edited" } });
    await act(async () => vi.advanceTimersByTime(300));
    fireEvent.click(screen.getByRole("button", { name: /Copy & Close/ }));
    await settle();
    expect(tracked("result_copied")).toEqual([]);
    expect(clipboard).toEqual(["edited"]);
    expect(onDismiss).toHaveBeenCalledWith("copy_close");
  });

  it("while streaming it stops the run, copies nothing and keeps the panel", async () => {
    const { onDismiss } = await openPanel();
    await runAction();
    await tokens("part");
    press({ code: "KeyC", ctrlKey: true, shiftKey: true });
    await settle();
    expect(shell.callsOf("cancel_llm_stream")).toHaveLength(1);
    expect(clipboard).toEqual([]);
    expect(onDismiss).not.toHaveBeenCalled();
  });

  it("Replace sends the text, reports it and closes; a failure closes without the event", async () => {
    const { onDismiss } = await openPanel(EDITABLE);
    await runAction();
    await tokens("Better");
    await chunk({ done: true, cancelled: false });
    expect(screen.getByRole("button", { name: /Replace/ })).toBeInTheDocument();
    press({ code: "KeyE", ctrlKey: true });
    await settle();
    expect(shell.callsOf("replace_in_source").map((c) => c.args)).toEqual([{ text: "Better" }]);
    const [replaced] = tracked("result_replaced") as Array<Record<string, unknown>>;
    expect(Object.entries(replaced)).toEqual([
      ["request_id", lastRequestId()],
      ["action_id", "fix"],
      ["output_chars", 6],
      ["source_app", "org.gnome.gedit"],
    ]);
    expect(onDismiss).toHaveBeenCalledWith("replace");

    shell.handle("replace_in_source", () => {
      throw "nothing to replace";
    });
    onDismiss.mockClear();
    fireEvent.click(screen.getByRole("button", { name: /Replace/ }));
    await settle();
    expect(tracked("result_replaced")).toHaveLength(1);
    expect(onDismiss).toHaveBeenCalledWith("replace");
  });

  it("Replace with the keep-window flag on does nothing", async () => {
    const { onDismiss } = await openPanel(EDITABLE, true);
    await runAction();
    await tokens("Better");
    await chunk({ done: true, cancelled: false });
    press({ code: "KeyE", ctrlKey: true });
    fireEvent.click(screen.getByRole("button", { name: /Replace/ }));
    await settle();
    expect(shell.callsOf("replace_in_source")).toEqual([]);
    expect(onDismiss).not.toHaveBeenCalled();
  });
});

describe("typing and acting before the typing pause ends", () => {
  // No timer runs between the typing and the command: the typing's commit is still pending.
  const type = (value: string) => fireEvent.change(textArea(), { target: { value } });
  const later = () => act(async () => vi.advanceTimersByTime(1000));

  async function completedRun(ctx: SelectionContext) {
    const handles = await openPanel(ctx);
    await runAction();
    await tokens("Result");
    await chunk({ done: true, cancelled: false });
    return handles;
  }

  it.each([
    ["Copy & Close after a result", READ_ONLY, true, { code: "KeyC", ctrlKey: true, shiftKey: true }],
    ["Copy & Close on the selection", READ_ONLY, false, { code: "KeyC", ctrlKey: true, shiftKey: true }],
    ["Replace after a result", EDITABLE, true, { code: "KeyE", ctrlKey: true }],
    ["Replace on the selection", EDITABLE, false, { code: "KeyE", ctrlKey: true }],
  ] as const)("%s hands over the typed text", async (_name, ctx, afterRun, key) => {
    vi.useFakeTimers();
    const { onDismiss } = afterRun ? await completedRun(ctx) : await openPanel(ctx);
    const typed = afterRun ? "Result, typed" : "typed over";
    type(typed);
    press(key);
    await settle();
    const handedOver = [...clipboard, ...shell.callsOf("replace_in_source").map((c) => String(c.args.text))];
    expect(handedOver).toEqual([typed]);
    expect(onDismiss).toHaveBeenCalledWith(ctx.editable ? "replace" : "copy_close");
  });

  it("the footer's Replace hands over the typed text", async () => {
    vi.useFakeTimers();
    await completedRun(EDITABLE);
    type("Result, typed");
    fireEvent.click(screen.getByRole("button", { name: /Replace/ }));
    await settle();
    expect(shell.callsOf("replace_in_source").map((c) => c.args)).toEqual([{ text: "Result, typed" }]);
  });

  it("a run takes the typed text; the result stays, and undo gives the typed text back", async () => {
    vi.useFakeTimers();
    await openPanel(EDITABLE);
    type("typed over");
    await runAction();
    expect(streamCalls().map((c) => c.text)).toEqual(["typed over"]);
    await tokens("Result");
    await chunk({ done: true, cancelled: false });
    await later();
    expect(textArea().value).toBe("Result");
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("typed over");
    press({ code: "KeyZ", ctrlKey: true });
    expect(textArea().value).toBe("hello world");
  });

  it("undo steps back over the typing, which does not come back later", async () => {
    vi.useFakeTimers();
    await openPanel();
    type("hello world, typed");
    press({ code: "KeyZ", ctrlKey: true });
    await later();
    expect(textArea().value).toBe("hello world");
    press({ code: "KeyZ", ctrlKey: true, shiftKey: true });
    expect(textArea().value).toBe("hello world, typed");
  });
});

describe("keys", () => {
  it("Escape closes; with Mod held it does nothing; Mod+Comma opens the settings", async () => {
    const { onDismiss } = await openPanel();
    press({ code: "Escape", ctrlKey: true });
    expect(onDismiss).not.toHaveBeenCalled();
    press({ code: "Comma", ctrlKey: true });
    await settle();
    expect(shell.callsOf("open_settings")).toHaveLength(1);
    expect(tracked("panel_shortcut_used")).toEqual([{ shortcut: "open_settings" }]);
    press({ code: "Escape" });
    expect(onDismiss).toHaveBeenCalledWith("escape");
  });

  // A key the page acts on without suppressing its default goes back to the native window,
  // which the closing may already have hidden: the toolkit drops it there and hands the
  // next key press to the window instead of the page.
  it.each([
    ["Escape", READ_ONLY, { code: "Escape" }, true],
    ["Copy & Close", READ_ONLY, { code: "KeyC", ctrlKey: true, shiftKey: true }, true],
    ["Replace", EDITABLE, { code: "KeyE", ctrlKey: true }, true],
    ["Mod+Comma", READ_ONLY, { code: "Comma", ctrlKey: true }, true],
    ["Mod+A", READ_ONLY, { code: "KeyA", ctrlKey: true }, true],
    ["Mod+Z", READ_ONLY, { code: "KeyZ", ctrlKey: true }, true],
    ["Mod+Shift+Z", READ_ONLY, { code: "KeyZ", ctrlKey: true, shiftKey: true }, true],
    ["Mod+1", READ_ONLY, { code: "Digit1", ctrlKey: true }, true],
    ["Mod+C, left to the text area", READ_ONLY, { code: "KeyC", ctrlKey: true }, false],
    ["a letter, left to the text area", READ_ONLY, { code: "KeyX", key: "x" }, false],
  ] as const)("%s: the default is suppressed exactly when the panel acts", async (_name, ctx, key, handled) => {
    await openPanel(ctx);
    // Copy & Close and Replace are offered once a result differs from the selection.
    if (key.code === "KeyE" || (key.code === "KeyC" && "shiftKey" in key)) {
      await runAction();
      await tokens("Better");
      await chunk({ done: true, cancelled: false });
    }
    await settle();
    let defaultKept = true;
    act(() => void (defaultKept = fireEvent.keyDown(window, key)));
    expect(defaultKept).toBe(!handled);
  });

  it("Escape that stops a run suppresses its default too", async () => {
    await openPanel();
    await runAction();
    let defaultKept = true;
    act(() => void (defaultKept = fireEvent.keyDown(window, { code: "Escape" })));
    expect(defaultKept).toBe(false);
    expect(shell.callsOf("cancel_llm_stream")).toHaveLength(1);
  });

  it("Mod+1 runs the first action from the keyboard after its flash", async () => {
    vi.useFakeTimers();
    await openPanel();
    press({ code: "Digit1", ctrlKey: true });
    await act(async () => vi.advanceTimersByTime(150));
    expect(streamCalls()).toHaveLength(1);
    expect(tracked("action_triggered")[0]).toMatchObject({ action_id: "fix", input_method: "keyboard", position: 1 });
  });

  it("while Connection Lost is shown: no Mod+A, Mod+Z or Mod+digit; Escape and Mod+Comma still work", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    shell.handle("get_actions", () => {
      throw "Request failed";
    });
    const { onDismiss } = await openPanel();
    expect(screen.getByTestId("network-error")).toHaveTextContent("Connection Lost");
    for (const code of ["KeyA", "KeyZ", "Digit1"]) press({ code, ctrlKey: true });
    await act(async () => vi.advanceTimersByTime(500));
    expect(streamCalls()).toEqual([]);
    expect(tracked("panel_shortcut_used")).toEqual([]);
    press({ code: "Comma", ctrlKey: true });
    press({ code: "Escape" });
    expect(tracked("panel_shortcut_used")).toEqual([{ shortcut: "open_settings" }]);
    expect(onDismiss).toHaveBeenCalledWith("escape");
  });

  it.each([
    ["Copy & Close", READ_ONLY, { code: "KeyC", ctrlKey: true, shiftKey: true }, "copy_close"],
    ["Replace", EDITABLE, { code: "KeyE", ctrlKey: true }, "replace"],
  ] as const)("while Connection Lost is shown the %s key still works", async (_name, ctx, key, method) => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    shell.handle("get_actions", () => {
      throw "Request failed";
    });
    const { onDismiss } = await openPanel(ctx);
    expect(screen.getByTestId("network-error")).toBeInTheDocument();
    fireEvent.change(textArea(), { target: { value: "edited" } });
    await act(async () => vi.advanceTimersByTime(300));
    press(key);
    await settle();
    expect(onDismiss).toHaveBeenCalledWith(method);
  });

  it("Mod+A selects the editor's whole text", async () => {
    await openPanel();
    press({ code: "KeyA", ctrlKey: true });
    expect([textArea().selectionStart, textArea().selectionEnd]).toEqual([0, 11]);
    expect(tracked("panel_shortcut_used")).toEqual([{ shortcut: "select_all" }]);
  });
});

it("the footer counts the committed text", async () => {
  await openPanel({ text: "a  b\nc", editable: false });
  expect(screen.getByTestId("word-count")).toHaveTextContent("3 WORDS");
  expect(screen.getByTestId("char-count")).toHaveTextContent("6 CHARS");
});
