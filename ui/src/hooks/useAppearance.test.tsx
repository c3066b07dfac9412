import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeScheme, type FakeScheme } from "../test/fakeMatchMedia";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { applyAppearance, useAppearance } from "./useAppearance";

const root = document.documentElement;
const isDark = () => root.classList.contains("dark");

let scheme: FakeScheme | undefined;
let shell: FakeShell | undefined;
afterEach(() => {
  scheme?.restore();
  shell?.uninstall();
  root.classList.remove("dark");
});

describe("applyAppearance", () => {
  it.each([
    ["dark", false, true],
    ["dark", true, true],
    ["light", false, false],
    ["light", true, false],
    ["system", true, true],
    ["system", false, false],
    ["sepia", true, true],
    ["", false, false],
  ])("%j with the system dark=%s sets dark=%s", (mode, systemDark, dark) => {
    scheme = installFakeScheme(systemDark);
    root.classList.toggle("dark", !dark);
    applyAppearance(mode);
    expect(isDark()).toBe(dark);
  });
});

describe("useAppearance", () => {
  it("applies the stored appearance at mount", async () => {
    scheme = installFakeScheme(true);
    shell = installFakeShell({
      handlers: { get_settings: () => ({ api_host: "", appearance: "light", global_shortcut: "" }) },
    });
    root.classList.add("dark");
    renderHook(() => useAppearance());
    await waitFor(() => expect(shell!.callsOf("get_settings")).toHaveLength(1));
    await waitFor(() => expect(isDark()).toBe(false));
    expect(scheme.listenerCount()).toBe(0);
  });

  it("follows the system when get_settings fails, and stops after a change to light", async () => {
    scheme = installFakeScheme(false);
    shell = installFakeShell({
      handlers: {
        get_settings: () => {
          throw "Failed to read settings";
        },
      },
    });
    renderHook(() => useAppearance());
    await waitFor(() => expect(scheme!.listenerCount()).toBe(1));
    act(() => scheme!.setDark(true));
    expect(isDark()).toBe(true);

    await waitFor(() => expect(shell!.listenerCount("appearance-changed")).toBe(1));
    act(() => shell!.emit("appearance-changed", "light"));
    expect(isDark()).toBe(false);
    expect(scheme.listenerCount()).toBe(0);
    act(() => scheme!.setDark(false));
    act(() => scheme!.setDark(true));
    expect(isDark()).toBe(false);
  });

  it("keeps one system subscription across repeated changes to system", async () => {
    scheme = installFakeScheme(false);
    shell = installFakeShell();
    renderHook(() => useAppearance());
    await waitFor(() => expect(shell!.listenerCount("appearance-changed")).toBe(1));
    act(() => shell!.emit("appearance-changed", "system"));
    act(() => shell!.emit("appearance-changed", "system"));
    act(() => shell!.emit("appearance-changed", "dark"));
    act(() => shell!.emit("appearance-changed", "system"));
    expect(scheme.listenerCount()).toBe(1);
    act(() => scheme!.setDark(true));
    expect(isDark()).toBe(true);
  });

  it("does not let a late stored value undo a change that came first", async () => {
    scheme = installFakeScheme(false);
    let answer: (value: unknown) => void = () => undefined;
    shell = installFakeShell({
      handlers: { get_settings: () => new Promise((resolve) => (answer = resolve)) },
    });
    renderHook(() => useAppearance());
    await waitFor(() => expect(shell!.listenerCount("appearance-changed")).toBe(1));
    act(() => shell!.emit("appearance-changed", "dark"));
    await act(async () => answer({ api_host: "", appearance: "light", global_shortcut: "" }));
    expect(isDark()).toBe(true);
  });

  it("removes both subscriptions at clean-up", async () => {
    scheme = installFakeScheme(false);
    shell = installFakeShell();
    const { unmount } = renderHook(() => useAppearance());
    await waitFor(() => expect(scheme!.listenerCount()).toBe(1));
    await waitFor(() => expect(shell!.listenerCount("appearance-changed")).toBe(1));
    unmount();
    expect(scheme.listenerCount()).toBe(0);
    expect(shell.listenerCount("appearance-changed")).toBe(0);
  });
});
