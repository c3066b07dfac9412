import { afterEach, describe, expect, it, vi } from "vitest";
import { detectIsMac } from "./platform";

afterEach(() => {
  vi.restoreAllMocks();
  delete (navigator as Navigator & { userAgentData?: unknown }).userAgentData;
});

function withNavigator(userAgent: string, hintsPlatform?: string) {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(userAgent);
  Object.defineProperty(navigator, "userAgentData", {
    configurable: true,
    value: hintsPlatform === undefined ? undefined : { platform: hintsPlatform },
  });
}

describe("detectIsMac", () => {
  it.each([
    ["hints say macOS", "X11; Linux x86_64", "macOS", true],
    ["hints say Linux, whatever the agent says", "Macintosh; Intel Mac OS X", "Linux", false],
    ["no hints, a Mac agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", undefined, true],
    ["no hints, an iPad agent", "Mozilla/5.0 (iPad; CPU OS 17_0)", undefined, true],
    ["no hints, a Linux agent", "Mozilla/5.0 (X11; Linux x86_64)", undefined, false],
    ["empty hints platform falls back to the agent", "Mozilla/5.0 (X11; Linux x86_64)", "", false],
  ])("%s", (_, agent, hints, expected) => {
    withNavigator(agent, hints);
    expect(detectIsMac()).toBe(expected);
  });
});
