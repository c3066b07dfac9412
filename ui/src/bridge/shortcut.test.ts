import { afterEach, describe, expect, it, vi } from "vitest";
import { formatShortcut, shortcutParts } from "./shortcut";

function onPlatform(platform: string) {
  vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
}

afterEach(() => vi.restoreAllMocks());

describe("formatShortcut", () => {
  it.each([
    ["MacIntel", "CommandOrControl+Shift+E", "Cmd + Shift + E"],
    ["Linux x86_64", "CommandOrControl+Shift+E", "Ctrl + Shift + E"],
    ["Linux x86_64", "CommandOrControl+KeyK", "Ctrl + K"],
    ["Linux x86_64", "Alt+Digit5", "Alt + 5"],
    ["Linux x86_64", "Space", "Space"],
    ["Linux x86_64", "Up", "Up"],
    ["Linux x86_64", "F5", "F5"],
    // Only "Key" + one capital and "Digit" + one digit are whole words of their own.
    ["Linux x86_64", "Shift+KeyAB", "Shift + KeyAB"],
    ["Linux x86_64", "Shift+Keyboard", "Shift + Keyboard"],
    ["Linux x86_64", "Digit12", "Digit12"],
    ["Win32", "CommandOrControl+CommandOrControl", "Ctrl + Ctrl"],
  ])("on %s: %s gives %s", (platform, accelerator, shown) => {
    onPlatform(platform);
    expect(formatShortcut(accelerator)).toBe(shown);
  });
});

describe("shortcutParts", () => {
  it.each([
    ["MacIntel", "CommandOrControl+Shift+E", ["Cmd", "Shift", "E"]],
    ["Linux x86_64", "CommandOrControl+Shift+E", ["Ctrl", "Shift", "E"]],
    ["Linux x86_64", "CommandOrControl+Digit1", ["Ctrl", "1"]],
    ["Linux x86_64", "Space", ["Space"]],
    ["Linux x86_64", "", []],
    ["Linux x86_64", undefined, []],
    ["Linux x86_64", null, []],
  ])("on %s: %s gives %j", (platform, accelerator, parts) => {
    onPlatform(platform);
    expect(shortcutParts(accelerator)).toEqual(parts);
  });
});
