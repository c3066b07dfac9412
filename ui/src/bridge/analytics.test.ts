import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { track } from "./analytics";

let shell: FakeShell | undefined;
afterEach(() => shell?.uninstall());

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("track", () => {
  it.each([
    ["no object", undefined, null],
    ["null", null, null],
    ["an empty object", {}, null],
    ["an object with keys", { report_os: true }, { report_os: true }],
    ["an object whose value is null", { action_id: null }, { action_id: null }],
  ])("with %s sends data %j", async (_, data, sent) => {
    shell = installFakeShell();
    track("panel_opened", data);
    await settle();
    expect(shell.callsOf("track_analytics_event")).toEqual([
      { cmd: "track_analytics_event", args: { event: "panel_opened", data: sent } },
    ]);
  });

  // An unhandled rejection would fail the run.
  it("drops a failing call without a rejection reaching anyone", async () => {
    shell = installFakeShell({
      handlers: {
        track_analytics_event: () => {
          throw "Failed to send analytics";
        },
      },
    });
    expect(() => track("panel_closed", { outcome: "dismissed" })).not.toThrow();
    await settle();
    expect(shell.callsOf("track_analytics_event")).toHaveLength(1);
  });

  it("drops the call when there is no native shell at all", async () => {
    expect(() => track("panel_opened")).not.toThrow();
    await settle();
  });
});
