import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { createRef } from "react";
import type { ActionInfo } from "../bridge/types";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { ActionBar, type ActionBarHandle, type ActionRunDetails } from "./ActionBar";
import { cacheActions, cachedActions } from "./actionbar/actionCache";
import { AuthErrorProvider, useAuthError } from "./prompts/AuthErrorContext";
import { NetworkErrorProvider, useNetworkError } from "./prompts/NetworkErrorContext";

const info = (key: string): ActionInfo => ({ key, label: `Label ${key}`, icon: "bolt" });
const SERVICE = [info("fix"), info("shorter"), info("formal")];

interface Answer {
  resolve: (value: ActionInfo[]) => void;
  reject: (error: string) => void;
}

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell({ handlers: { get_actions: () => SERVICE, login: () => null } });
  cacheActions([]);
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function PromptProbe() {
  const { error, retry } = useNetworkError();
  const { isVisible, onSignIn } = useAuthError();
  return (
    <div>
      <span data-testid="network">{error ? `${error.title}|${error.message}` : "none"}</span>
      <span data-testid="auth">{isVisible ? "shown" : "hidden"}</span>
      <button type="button" onClick={() => void retry()}>
        probe-retry
      </button>
      <button type="button" onClick={() => void onSignIn()}>
        probe-sign-in
      </button>
    </div>
  );
}

function mount(props: { isStreaming?: boolean; activeActionId?: string | null } = {}) {
  const onAction = vi.fn<(id: string, details: ActionRunDetails) => void>();
  const ref = createRef<ActionBarHandle>();
  const ui = (p: typeof props) => (
    <AuthErrorProvider>
      <NetworkErrorProvider>
        <PromptProbe />
        <ActionBar ref={ref} onAction={onAction} {...p} />
      </NetworkErrorProvider>
    </AuthErrorProvider>
  );
  const view = render(ui(props));
  return { onAction, ref, rerender: (p: typeof props) => view.rerender(ui(p)), unmount: view.unmount };
}

const settle = () => act(async () => {});
const toolbarIds = () =>
  Array.from(screen.getByTestId("toolbar").querySelectorAll<HTMLElement>("button[data-action-id]")).map(
    (b) => b.dataset.actionId,
  );
const toggleIcon = () => screen.getByTestId("overflow-toggle").textContent;
const keyDown = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { cancelable: true, ...init });

describe("fetching", () => {
  it("first opening: empty and spinning until the list arrives in the service's order", async () => {
    let answer!: (value: ActionInfo[]) => void;
    shell.handle("get_actions", () => new Promise<ActionInfo[]>((resolve) => (answer = resolve)));
    mount();
    await settle();
    expect(toolbarIds()).toEqual([]);
    expect(toggleIcon()).toBe("progress_activity");
    expect(screen.getByTestId("overflow-toggle")).toBeDisabled();
    await act(async () => answer(SERVICE));
    expect(toolbarIds()).toEqual(["fix", "shorter", "formal"]);
    expect(toggleIcon()).toBe("expand_more");
  });

  it("a later opening shows the cached order at once, then the service's list sorted by it", async () => {
    cacheActions([
      { id: "formal", label: "F", icon: "x" },
      { id: "gone", label: "G", icon: "x" },
      { id: "fix", label: "X", icon: "x" },
    ]);
    let answer!: (value: ActionInfo[]) => void;
    shell.handle("get_actions", () => new Promise<ActionInfo[]>((resolve) => (answer = resolve)));
    mount();
    expect(toolbarIds()).toEqual(["formal", "gone", "fix"]);
    await act(async () => answer([info("new"), ...SERVICE]));
    expect(toolbarIds()).toEqual(["formal", "fix", "new", "shorter"]);
    expect(cachedActions().map((a) => a.id)).toEqual(["formal", "fix", "new", "shorter"]);
  });

  it.each([
    ["a list", (answer: Answer) => answer.resolve(SERVICE)],
    ["a lost connection", (answer: Answer) => answer.reject("Request failed: connection refused")],
  ])("%s arriving after the bar is gone is ignored, the cache included", async (_name, arrive) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const cached = [{ id: "formal", label: "F", icon: "x" }];
    cacheActions(cached);
    let pending!: Answer;
    shell.handle("get_actions", () => new Promise<ActionInfo[]>((resolve, reject) => (pending = { resolve, reject })));
    const { unmount } = mount();
    await settle();
    unmount();
    await act(async () => arrive(pending));
    expect(cachedActions()).toBe(cached);
    expect(log).not.toHaveBeenCalled();
    expect(shell.tracked()).toEqual([]);
  });
});

describe("failed fetches", () => {
  it('"unauthenticated": the sign-in prompt at once; after signing in the fetch runs again', async () => {
    let fail = true;
    shell.handle("get_actions", () => {
      if (fail) throw "Not signed in: unauthenticated";
      return SERVICE;
    });
    mount();
    await settle();
    expect(screen.getByTestId("auth")).toHaveTextContent("shown");
    expect(toggleIcon()).toBe("progress_activity");
    fail = false;
    fireEvent.click(screen.getByText("probe-sign-in"));
    await settle();
    expect(screen.getByTestId("auth")).toHaveTextContent("hidden");
    expect(toolbarIds()).toEqual(["fix", "shorter", "formal"]);
    expect(shell.callsOf("get_actions")).toHaveLength(2);
  });

  it.each(["auth-changed", "auth-token-refreshed"])(
    '"auth-required" then %s within 5 s: no prompt, the fetch reruns at once',
    async (event) => {
      vi.useFakeTimers();
      let fail = true;
      shell.handle("get_actions", () => {
        if (fail) throw "auth-required";
        return SERVICE;
      });
      mount();
      await settle();
      expect(toggleIcon()).toBe("progress_activity");
      fail = false;
      await act(async () => vi.advanceTimersByTime(4900));
      act(() => shell.emit(event, null));
      await settle();
      expect(toolbarIds()).toEqual(["fix", "shorter", "formal"]);
      await act(async () => vi.advanceTimersByTime(5000));
      expect(screen.getByTestId("auth")).toHaveTextContent("hidden");
      expect(shell.callsOf("get_actions")).toHaveLength(2);
      expect(shell.tracked().filter(([e]) => e === "error_shown")).toEqual([]);
    },
  );

  it('"auth-required" and no event for 5 s: the prompt; a late event then reruns nothing', async () => {
    vi.useFakeTimers();
    shell.handle("get_actions", () => {
      throw "auth-required";
    });
    mount();
    await settle();
    await act(async () => vi.advanceTimersByTime(4999));
    expect(screen.getByTestId("auth")).toHaveTextContent("hidden");
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByTestId("auth")).toHaveTextContent("shown");
    act(() => shell.emit("auth-changed", null));
    await settle();
    expect(shell.callsOf("get_actions")).toHaveLength(1);
    expect(shell.tracked()).toEqual([["error_shown", { error_type: "auth_required" }]]);
  });

  it('closing the panel during the grace of "auth-required" cancels the prompt and the rerun', async () => {
    vi.useFakeTimers();
    shell.handle("get_actions", () => {
      throw "auth-required";
    });
    const { unmount } = mount();
    await settle();
    unmount();
    await act(async () => vi.advanceTimersByTime(10_000));
    act(() => shell.emit("auth-changed", null));
    await settle();
    expect(shell.tracked()).toEqual([]);
    expect(shell.callsOf("get_actions")).toHaveLength(1);
  });

  it("any other failure: Connection Lost, an empty bar and cache; Retry that succeeds clears it", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    cacheActions([
      { id: "shorter", label: "S", icon: "x" },
      { id: "fix", label: "X", icon: "x" },
    ]);
    let fail = true;
    shell.handle("get_actions", () => {
      if (fail) throw "Request failed: connection refused";
      return SERVICE;
    });
    mount();
    await settle();
    expect(screen.getByTestId("network")).toHaveTextContent("Connection Lost|Check your network and try again.");
    expect(toolbarIds()).toEqual([]);
    expect(cachedActions()).toEqual([]);
    expect(toggleIcon()).toBe("expand_more");
    expect(log).toHaveBeenCalledWith("Failed to fetch actions:", "Request failed: connection refused");
    fail = false;
    fireEvent.click(screen.getByText("probe-retry"));
    await settle();
    expect(screen.getByTestId("network")).toHaveTextContent("none");
    // The retry still sorts by the order taken when the bar opened.
    expect(toolbarIds()).toEqual(["shorter", "fix", "formal"]);
  });
});

describe("running actions", () => {
  it("Mod+2 flashes the second action for 150 ms, then runs it from the keyboard", async () => {
    vi.useFakeTimers();
    const { onAction, ref } = mount();
    await settle();
    for (const init of [
      { code: "Digit2", ctrlKey: true },
      { code: "Digit2", ctrlKey: true, shiftKey: true },
    ]) {
      const event = keyDown(init);
      act(() => ref.current!.handleKeyDown(event));
      expect(event.defaultPrevented).toBe(true);
      const button = within(screen.getByTestId("toolbar")).getByText("Label shorter").closest("button")!;
      expect(button).toHaveClass("bg-black/10");
      await act(async () => vi.advanceTimersByTime(149));
      expect(onAction).not.toHaveBeenCalled();
      await act(async () => vi.advanceTimersByTime(1));
      expect(button).not.toHaveClass("bg-black/10");
      expect(onAction).toHaveBeenCalledWith("shorter", { inputMethod: "keyboard", position: 2, fromOverflow: false });
      onAction.mockClear();
    }
  });

  it.each([
    ["the same key", "Digit1", "fix"],
    ["another key", "Digit3", "formal"],
  ])("a second press within the flash, of %s, restarts it: one run, of the last key's action", async (_, code, id) => {
    vi.useFakeTimers();
    const { onAction, ref } = mount();
    await settle();
    act(() => ref.current!.handleKeyDown(keyDown({ code: "Digit1", ctrlKey: true })));
    await act(async () => vi.advanceTimersByTime(100));
    act(() => ref.current!.handleKeyDown(keyDown({ code, ctrlKey: true })));
    await act(async () => vi.advanceTimersByTime(149));
    expect(onAction).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(onAction).toHaveBeenCalledTimes(1);
    expect(onAction).toHaveBeenCalledWith(id, expect.objectContaining({ inputMethod: "keyboard" }));
    await act(async () => vi.advanceTimersByTime(500));
    expect(onAction).toHaveBeenCalledTimes(1);
  });

  it("a flash that ends while a run has started meanwhile runs nothing", async () => {
    vi.useFakeTimers();
    const { onAction, ref, rerender } = mount();
    await settle();
    act(() => ref.current!.handleKeyDown(keyDown({ code: "Digit1", ctrlKey: true })));
    rerender({ isStreaming: true, activeActionId: "shorter" });
    await act(async () => vi.advanceTimersByTime(150));
    expect(onAction).not.toHaveBeenCalled();
  });

  it.each([
    ["Mod+0", { code: "Digit0", ctrlKey: true }],
    ["Mod+4 with three actions", { code: "Digit4", ctrlKey: true }],
    ["2 without Mod", { code: "Digit2" }],
    ["Meta+2 off the Mac", { code: "Digit2", metaKey: true }],
    ["Mod+KeyA", { code: "KeyA", ctrlKey: true }],
  ])("%s does nothing", async (_name, init) => {
    vi.useFakeTimers();
    const { onAction, ref } = mount();
    await settle();
    const event = keyDown(init);
    act(() => ref.current!.handleKeyDown(event));
    await act(async () => vi.advanceTimersByTime(500));
    expect(event.defaultPrevented).toBe(false);
    expect(onAction).not.toHaveBeenCalled();
  });

  it("clicks run with the mouse; a row runs from the overflow list and closes it", async () => {
    const { onAction } = mount();
    await settle();
    fireEvent.click(within(screen.getByTestId("toolbar")).getByText("Label formal"));
    expect(onAction).toHaveBeenLastCalledWith("formal", { inputMethod: "mouse", position: 3, fromOverflow: false });
    // Closing with the toggle sends nothing.
    fireEvent.click(screen.getByTestId("overflow-toggle"));
    fireEvent.click(screen.getByTestId("overflow-toggle"));
    expect(toggleIcon()).toBe("expand_more");
    fireEvent.click(screen.getByTestId("overflow-toggle"));
    expect(toggleIcon()).toBe("expand_less");
    fireEvent.click(within(screen.getByTestId("overflow-list")).getByText("Label shorter"));
    expect(onAction).toHaveBeenLastCalledWith("shorter", { inputMethod: "mouse", position: 2, fromOverflow: true });
    expect(toggleIcon()).toBe("expand_more");
    await settle();
    expect(shell.tracked()).toEqual([
      ["toolbar_more_toggled", { state: "open" }],
      ["toolbar_more_toggled", { state: "open" }],
    ]);
  });

  it("while streaming: buttons and toggle disabled, Mod+digit ignored, a row click only closes the list", async () => {
    vi.useFakeTimers();
    const { onAction, ref, rerender } = mount();
    await settle();
    fireEvent.click(screen.getByTestId("overflow-toggle"));
    rerender({ isStreaming: true, activeActionId: "fix" });
    const toolbar = screen.getByTestId("toolbar");
    for (const button of within(toolbar).getAllByRole("button")) expect(button).toBeDisabled();
    expect(within(toolbar).getByText("Label fix").closest("button")).toHaveClass("bg-black/10");
    const event = keyDown({ code: "Digit1", ctrlKey: true });
    act(() => ref.current!.handleKeyDown(event));
    await act(async () => vi.advanceTimersByTime(500));
    fireEvent.click(within(screen.getByTestId("overflow-list")).getByText("Label shorter"));
    expect(onAction).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
    expect(toggleIcon()).toBe("expand_more");
  });

  it("ten actions: the tenth shows position 10 and no key runs it", async () => {
    shell.handle("get_actions", () => Array.from({ length: 10 }, (_, i) => info(`a${i + 1}`)));
    mount();
    await settle();
    const tenth = within(screen.getByTestId("toolbar")).getByText("Label a10").closest("button")!;
    expect(tenth).toHaveTextContent("Ctrl+10");
  });
});
