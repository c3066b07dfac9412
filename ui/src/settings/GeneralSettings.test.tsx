import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { GeneralSettings } from "./GeneralSettings";

let shell: FakeShell;
afterEach(() => shell.uninstall());

const REFUSED =
  "Failed to register 'CommandOrControl+Alt+KeyJ': the combination is held by another application. Reverted to 'CommandOrControl+Shift+E'.";

function mount(handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  shell = installFakeShell({
    label: "settings",
    handlers: {
      get_settings: () => ({ api_host: "", appearance: "dark", global_shortcut: "CommandOrControl+Shift+E" }),
      update_settings: () => null,
      ...handlers,
    },
  });
  return render(<GeneralSettings />);
}

const keys = () => screen.getByTestId("shortcut-keys");
const keycaps = () => Array.from(keys().querySelectorAll("kbd")).map((k) => k.textContent);
const button = (name: string) => screen.getByRole("button", { name });
const buttonNames = () =>
  ["Record New", "Save", "Saving…", "Cancel"].filter((n) => screen.queryByRole("button", { name: n }));
const press = (code: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) =>
  fireEvent.keyDown(document.body, { code, ...mods });

async function ready() {
  await waitFor(() => expect(keycaps()).toEqual(["Ctrl", "Shift", "E"]));
}

describe("GeneralSettings", () => {
  it("shows the stored shortcut and appearance", async () => {
    mount();
    await ready();
    expect(button("Dark")).toHaveAttribute("aria-pressed", "true");
    expect(button("Light")).toHaveAttribute("aria-pressed", "false");
    expect(buttonNames()).toEqual(["Record New"]);
  });

  it("when get_settings fails: System selected and no keycaps", async () => {
    mount({
      get_settings: () => {
        throw "store gone";
      },
    });
    await waitFor(() => expect(shell.callsOf("get_settings")).toHaveLength(1));
    expect(button("System")).toHaveAttribute("aria-pressed", "true");
    expect(keycaps()).toEqual([]);
  });

  it("records: Shift alone and a letter alone change nothing, a combination becomes pending", async () => {
    mount();
    await ready();
    fireEvent.click(button("Record New"));
    expect(keys()).toHaveTextContent("Press a key combination…");
    expect(buttonNames()).toEqual(["Cancel"]);
    press("ShiftLeft", { shiftKey: true });
    press("KeyK");
    expect(keys()).toHaveTextContent("Press a key combination…");
    press("KeyK", { ctrlKey: true, altKey: true });
    expect(keycaps()).toEqual(["Ctrl", "Alt", "K"]);
    expect(buttonNames()).toEqual(["Save", "Cancel"]);
    // The listener has gone: later keys do not change the pending shortcut.
    press("KeyJ", { altKey: true });
    expect(keycaps()).toEqual(["Ctrl", "Alt", "K"]);
    expect(shell.callsOf("update_settings")).toEqual([]);
  });

  it("records the Super key from its own press, as WebKitGTK leaves metaKey false", async () => {
    mount();
    await ready();
    fireEvent.click(button("Record New"));
    press("MetaLeft");
    press("KeyJ", { ctrlKey: true });
    expect(keycaps()).toEqual(["Ctrl", "Super", "J"]);
    // Released before the key: plain Control.
    fireEvent.click(button("Cancel"));
    fireEvent.click(button("Record New"));
    press("MetaRight");
    fireEvent.keyUp(document.body, { code: "MetaRight" });
    press("KeyJ", { ctrlKey: true });
    expect(keycaps()).toEqual(["Ctrl", "J"]);
  });

  it("swallows every key while recording, and only then", async () => {
    mount();
    await ready();
    const seen: string[] = [];
    const onKey = (e: KeyboardEvent) => seen.push(e.code);
    document.body.addEventListener("keydown", onKey);
    press("KeyA");
    fireEvent.click(button("Record New"));
    const event = new KeyboardEvent("keydown", { code: "KeyB", bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    press("Escape");
    press("KeyC");
    document.body.removeEventListener("keydown", onKey);
    expect(seen).toEqual(["KeyA", "KeyC"]);
  });

  it.each([
    ["Escape", () => press("Escape")],
    ["Cancel", () => fireEvent.click(button("Cancel"))],
  ])("%s ends recording without a change", async (_, end) => {
    mount();
    await ready();
    fireEvent.click(button("Record New"));
    end();
    expect(keycaps()).toEqual(["Ctrl", "Shift", "E"]);
    expect(buttonNames()).toEqual(["Record New"]);
    press("KeyK", { ctrlKey: true });
    expect(buttonNames()).toEqual(["Record New"]);
    expect(shell.callsOf("update_settings")).toEqual([]);
  });

  // The native side drops the global shortcut's presses while the recorder listens, and only then.
  it("tells the native side exactly while it listens for a combination", async () => {
    const { unmount } = mount();
    await ready();
    const told = () => shell.callsOf("set_shortcut_recording").map((c) => c.args.recording);
    fireEvent.click(button("Record New"));
    await waitFor(() => expect(told()).toEqual([true]));
    press("KeyK", { ctrlKey: true, altKey: true });
    await waitFor(() => expect(told()).toEqual([true, false]));
    fireEvent.click(button("Cancel"));
    fireEvent.click(button("Record New"));
    press("Escape");
    fireEvent.click(button("Record New"));
    unmount();
    await waitFor(() => expect(told()).toEqual([true, false, true, false, true, false]));
  });

  it("Save sends the pending shortcut, shows it as saved and counts the change", async () => {
    mount();
    await ready();
    fireEvent.click(button("Record New"));
    press("KeyK", { ctrlKey: true, altKey: true });
    fireEvent.click(button("Save"));
    await waitFor(() => expect(buttonNames()).toEqual(["Record New"]));
    expect(shell.callsOf("update_settings").map((c) => c.args)).toEqual([
      { key: "global_shortcut", value: "CommandOrControl+Alt+KeyK" },
    ]);
    expect(keycaps()).toEqual(["Ctrl", "Alt", "K"]);
    expect(shell.tracked()).toEqual([["shortcut_changed", null]]);
  });

  it("a refused Save keeps the pending shortcut with Save and Cancel, and shows the error until Cancel", async () => {
    let answer: { reject: (e: string) => void } | undefined;
    mount({ update_settings: () => new Promise((_, reject) => (answer = { reject })) });
    await ready();
    fireEvent.click(button("Record New"));
    press("KeyJ", { ctrlKey: true, altKey: true });
    fireEvent.click(button("Save"));
    // While the call runs the button is disabled and says so; a second click sends nothing.
    expect(button("Saving…")).toBeDisabled();
    fireEvent.click(button("Saving…"));
    expect(shell.callsOf("update_settings")).toHaveLength(1);
    await act(async () => answer?.reject(REFUSED));
    expect(screen.getByText(REFUSED)).toBeInTheDocument();
    expect(buttonNames()).toEqual(["Save", "Cancel"]);
    expect(keycaps()).toEqual(["Ctrl", "Alt", "J"]);
    expect(shell.tracked()).toEqual([]);
    fireEvent.click(button("Cancel"));
    expect(screen.queryByText(REFUSED)).not.toBeInTheDocument();
    expect(keycaps()).toEqual(["Ctrl", "Shift", "E"]);
  });

  it("Record New clears an earlier error", async () => {
    mount({
      update_settings: () => {
        throw "Invalid appearance value: 'x'";
      },
    });
    await ready();
    fireEvent.click(button("Light"));
    expect(await screen.findByText("Invalid appearance value: 'x'")).toBeInTheDocument();
    // The card stays selected although the call failed.
    expect(button("Light")).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(button("Record New"));
    expect(screen.queryByText("Invalid appearance value: 'x'")).not.toBeInTheDocument();
  });

  it("an appearance card clicked twice sends the change and the event twice", async () => {
    mount();
    await ready();
    fireEvent.click(button("Light"));
    fireEvent.click(button("Light"));
    fireEvent.click(button("System"));
    await waitFor(() => expect(shell.callsOf("update_settings")).toHaveLength(3));
    expect(shell.callsOf("update_settings").map((c) => c.args)).toEqual([
      { key: "appearance", value: "light" },
      { key: "appearance", value: "light" },
      { key: "appearance", value: "system" },
    ]);
    expect(shell.tracked()).toEqual([
      ["appearance_changed", { value: "light" }],
      ["appearance_changed", { value: "light" }],
      ["appearance_changed", { value: "system" }],
    ]);
    expect(button("System")).toHaveAttribute("aria-pressed", "true");
  });

  describe("the shortcut's real state", () => {
    const state = (registered: boolean, x11_only: boolean) => () => ({
      accelerator: "CommandOrControl+Shift+E",
      registered,
      x11_only,
    });
    const note = () => screen.queryByTestId("shortcut-state")?.textContent ?? null;

    it.each([
      ["works", state(true, false), null],
      ["is refused", state(false, false), /^Not active: the system refused this shortcut/],
      ["is refused in a Wayland session", state(false, true), /^Not active/],
      ["hears only X11 applications", state(true, true), /works only while an X11 application has the focus/],
    ])("where it %s", async (_, answer, shown) => {
      mount({ get_shortcut_state: answer });
      await ready();
      await waitFor(() => expect(shell.callsOf("get_shortcut_state").length).toBeGreaterThan(0));
      await act(async () => {});
      if (shown === null) expect(note()).toBeNull();
      else expect(note()).toMatch(shown);
    });

    it("is asked again after a shortcut was saved", async () => {
      let registered = false;
      mount({ get_shortcut_state: () => state(registered, false)() });
      await ready();
      await waitFor(() => expect(note()).toMatch(/^Not active/));
      registered = true;
      fireEvent.click(button("Record New"));
      press("KeyK", { ctrlKey: true, altKey: true });
      fireEvent.click(button("Save"));
      await waitFor(() => expect(note()).toBeNull());
    });
  });
});
