import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { cacheActions } from "./actionbar/actionCache";
import { PanelProviders } from "./PanelProviders";

vi.mock("../bridge/platform", () => ({ isMac: true, detectIsMac: () => true }));

let shell: FakeShell;
beforeEach(() => {
  cacheActions([]);
  shell = installFakeShell({
    handlers: {
      get_actions: () => [{ key: "fix", label: "Fix Grammar", icon: "spellcheck" }],
      stream_llm_action: () => null,
    },
  });
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

it("on a Mac, Command is Mod: hints, Command+1, and Escape with Command held does nothing", async () => {
  vi.useFakeTimers();
  const onDismiss = vi.fn(async () => {});
  render(
    <PanelProviders
      selectionCtx={{ text: "abc", editable: true }}
      onDismiss={onDismiss}
      onOutcome={() => undefined}
      currentTextRef={{ current: "" }}
      isKeeping={false}
      onKeepToggle={() => undefined}
    />,
  );
  await act(async () => {});
  expect(within(screen.getByTestId("toolbar")).getByText("⌘1")).toBeInTheDocument();
  fireEvent.keyDown(window, { code: "Escape", metaKey: true });
  expect(onDismiss).not.toHaveBeenCalled();
  fireEvent.keyDown(window, { code: "Digit1", ctrlKey: true });
  await act(async () => vi.advanceTimersByTime(200));
  expect(shell.callsOf("stream_llm_action")).toHaveLength(0);
  fireEvent.keyDown(window, { code: "Digit1", metaKey: true });
  await act(async () => vi.advanceTimersByTime(200));
  expect(shell.callsOf("stream_llm_action")).toHaveLength(1);
  const requestId = shell.callsOf("stream_llm_action")[0].args.requestId;
  act(() => shell.emit("llm-chunk", { request_id: requestId, done: false, token: "x" }));
  act(() => shell.emit("llm-chunk", { request_id: requestId, done: true, cancelled: false }));
  expect(screen.getByRole("button", { name: /Replace/ })).toHaveTextContent("⌘E");
});
