// The page-wide behaviours that App runs in every window: the update check,
// the launch event and the feature-flag cache. Each test loads the modules
// afresh, as a new page would.
import "@testing-library/jest-dom/vitest";
import { act, render } from "@testing-library/react";
import { StrictMode, type ComponentType } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeScheme } from "../test/fakeMatchMedia";
import { installFakeShell, type FakeShell, type FakeShellOptions } from "../test/fakeShell";
// Loaded once while the file is collected, outside any test's time: the first load of the page's
// module graph transforms every file of it (seconds on a loaded machine). The tests below still
// evaluate the graph afresh; that reuses the transformed files and takes milliseconds.
import "../App";

let shell: FakeShell;
let restoreMatchMedia: () => void = () => undefined;

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  const scheme = installFakeScheme(false);
  restoreMatchMedia = () => scheme.restore();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  shell.uninstall();
  restoreMatchMedia();
});

/** Lets pending promises and the timers due within `ms` run. */
async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** A promise whose settling the test decides. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function mountApp(label: string, handlers: FakeShellOptions["handlers"] = {}) {
  shell = installFakeShell({ label, handlers });
  const { default: App } = (await import("../App")) as { default: ComponentType };
  const view = render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  await advance();
  return view;
}

const launches = () => shell.tracked().filter(([event]) => event === "app_launched");

describe("update check", () => {
  it('runs once, five seconds after start, in window "main"', async () => {
    await mountApp("main");
    await advance(4999);
    expect(shell.callsOf("check_for_updates")).toHaveLength(0);
    await advance(1);
    expect(shell.callsOf("check_for_updates")).toHaveLength(1);
    await advance(60_000);
    expect(shell.callsOf("check_for_updates")).toHaveLength(1);
  });

  it("a tray request during the first check is tracked but starts no second native call", async () => {
    const first = deferred<boolean>();
    await mountApp("main", { check_for_updates: () => first.promise });
    await advance(5000);
    expect(shell.callsOf("check_for_updates")).toHaveLength(1);

    shell.emit("check-for-updates", null);
    await advance();
    expect(shell.tracked()).toContainEqual(["check_for_updates_clicked", null]);
    expect(shell.callsOf("check_for_updates")).toHaveLength(1);

    first.resolve(true);
    await advance();
    shell.handle("check_for_updates", () => false);
    shell.emit("check-for-updates", null);
    await advance();
    expect(shell.callsOf("check_for_updates")).toHaveLength(2);
  });

  it("a failure is a console warning, and the next tray request tries again", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await mountApp("main", {
      check_for_updates: () => {
        throw "Update check failed: the update feed answered 500 Internal Server Error";
      },
    });
    await advance(5000);
    expect(warn).toHaveBeenCalledWith(
      "Update check failed:",
      "Update check failed: the update feed answered 500 Internal Server Error",
    );
    shell.emit("check-for-updates", null);
    await advance();
    expect(shell.callsOf("check_for_updates")).toHaveLength(2);
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it("overlapping calls share one native call; a call after it settles starts another", async () => {
    shell = installFakeShell();
    const call = deferred<boolean>();
    shell.handle("check_for_updates", () => call.promise);
    const { checkForUpdates } = await import("./updateCheck");
    const a = checkForUpdates();
    const b = checkForUpdates();
    await advance();
    expect(shell.callsOf("check_for_updates")).toHaveLength(1);
    call.resolve(true);
    await expect(a).resolves.toBe(true);
    await expect(b).resolves.toBe(true);
    shell.handle("check_for_updates", () => {
      throw "offline";
    });
    await expect(checkForUpdates()).rejects.toBe("offline");
    await expect(checkForUpdates()).rejects.toBe("offline");
    expect(shell.callsOf("check_for_updates")).toHaveLength(3);
  });

  it("stops at clean-up: no check after the page's App went away", async () => {
    const view = await mountApp("main");
    view.unmount();
    await advance(10_000);
    expect(shell.callsOf("check_for_updates")).toHaveLength(0);
    expect(shell.listenerCount("check-for-updates")).toBe(0);
  });
});

describe("launch event", () => {
  it("is sent once at start-up when the sign-in was restored", async () => {
    await mountApp("main", { get_auth_status: () => ({ logged_in: true, email: "a@b.c" }) });
    expect(launches()).toEqual([["app_launched", { report_os: true }]]);
    shell.emit("auth-changed", null);
    await advance();
    expect(launches()).toHaveLength(1);
  });

  it("a sign-in ten minutes after start sends it then; signing out and in again sends nothing more", async () => {
    let signedIn = false;
    await mountApp("main", { get_auth_status: () => ({ logged_in: signedIn, email: null }) });
    await advance(10 * 60_000);
    expect(launches()).toHaveLength(0);

    signedIn = true;
    shell.emit("auth-changed", null);
    await advance();
    expect(launches()).toEqual([["app_launched", { report_os: true }]]);

    const probes = shell.callsOf("get_auth_status").length;
    signedIn = false;
    shell.emit("auth-changed", null);
    signedIn = true;
    shell.emit("auth-changed", null);
    await advance();
    expect(launches()).toHaveLength(1);
    expect(shell.callsOf("get_auth_status")).toHaveLength(probes);
  });

  it("a failed status probe is dropped; the next auth-changed probes again", async () => {
    let fail = true;
    await mountApp("main", {
      get_auth_status: () => {
        if (fail) throw "keychain locked";
        return { logged_in: true, email: null };
      },
    });
    expect(launches()).toHaveLength(0);
    fail = false;
    shell.emit("auth-changed", null);
    await advance();
    expect(launches()).toHaveLength(1);
  });
});

describe("settings window", () => {
  it("never checks for updates and never sends app_launched", async () => {
    await mountApp("settings", { get_auth_status: () => ({ logged_in: true, email: "a@b.c" }) });
    expect(shell.listenerCount("check-for-updates")).toBe(0);
    shell.emit("check-for-updates", null);
    shell.emit("auth-changed", null);
    await advance(60_000);
    expect(shell.callsOf("check_for_updates")).toHaveLength(0);
    expect(launches()).toHaveLength(0);
    expect(shell.tracked().filter(([e]) => e === "check_for_updates_clicked")).toHaveLength(0);
  });
});

describe("feature flags", () => {
  async function flagProbe() {
    const { useFeatureFlag, useFeatureFlags } = await import("./useFeatureFlags");
    function Flag({ name, fallback }: { name: string; fallback: unknown }) {
      const { value, loading } = useFeatureFlag(name, fallback);
      return <output data-testid={name}>{loading ? "loading" : JSON.stringify(value)}</output>;
    }
    function Flags() {
      const { flags, loading, error } = useFeatureFlags();
      return <output data-testid="all">{JSON.stringify({ flags, loading, error })}</output>;
    }
    return { Flag, Flags };
  }

  it("gives the service's values, and the default while loading and for missing, null or inherited names", async () => {
    shell = installFakeShell();
    const answer = deferred<unknown>();
    shell.handle("get_feature_flags", () => answer.promise);
    const { Flag } = await flagProbe();
    const view = render(
      <>
        <Flag name="beta_editor" fallback={false} />
        <Flag name="limit" fallback={5} />
        <Flag name="gone" fallback="d" />
        <Flag name="constructor" fallback="d" />
        <Flag name="theme" fallback={{ a: 1 }} />
      </>,
    );
    expect(view.getByTestId("beta_editor")).toHaveTextContent("loading");
    answer.resolve({ beta_editor: true, limit: 0, gone: null, theme: { b: [2] } });
    await advance();
    expect(view.getByTestId("beta_editor")).toHaveTextContent("true");
    expect(view.getByTestId("limit")).toHaveTextContent("0");
    expect(view.getByTestId("gone")).toHaveTextContent('"d"');
    expect(view.getByTestId("constructor")).toHaveTextContent('"d"');
    expect(view.getByTestId("theme")).toHaveTextContent('{"b":[2]}');
    // Five readers, one native call.
    expect(shell.callsOf("get_feature_flags")).toHaveLength(1);
  });

  it("a failed fetch gives the defaults and the error, and the next component that asks fetches again", async () => {
    shell = installFakeShell();
    shell.handle("get_feature_flags", () => {
      throw "Failed to fetch feature flags: Couldn't connect to server";
    });
    const { Flag, Flags } = await flagProbe();
    const first = render(
      <>
        <Flag name="beta_editor" fallback={false} />
        <Flags />
      </>,
    );
    await advance();
    expect(first.getByTestId("beta_editor")).toHaveTextContent("false");
    expect(first.getByTestId("all")).toHaveTextContent(
      JSON.stringify({
        flags: null,
        loading: false,
        error: "Failed to fetch feature flags: Couldn't connect to server",
      }),
    );
    const afterFailure = shell.callsOf("get_feature_flags").length;
    expect(afterFailure).toBeGreaterThanOrEqual(1);

    first.unmount();
    shell.handle("get_feature_flags", () => ({ beta_editor: true }));
    const second = render(<Flag name="beta_editor" fallback={false} />);
    await advance();
    expect(second.getByTestId("beta_editor")).toHaveTextContent("true");
    expect(shell.callsOf("get_feature_flags")).toHaveLength(afterFailure + 1);

    // Cached from here on: a later reader starts with the flags and makes no call.
    second.unmount();
    const third = render(<Flags />);
    expect(third.getByTestId("all")).toHaveTextContent(
      JSON.stringify({ flags: { beta_editor: true }, loading: false, error: null }),
    );
    await advance();
    expect(shell.callsOf("get_feature_flags")).toHaveLength(afterFailure + 1);
  });

  it("a result that arrives after the component went away is ignored, and still fills the cache", async () => {
    shell = installFakeShell();
    const answer = deferred<unknown>();
    shell.handle("get_feature_flags", () => answer.promise);
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { Flags } = await flagProbe();
    const view = render(<Flags />);
    view.unmount();
    answer.resolve({ x: 1 });
    await advance();
    expect(errors).not.toHaveBeenCalled();
    const { cachedFeatureFlags } = await import("./featureFlags");
    expect(cachedFeatureFlags()).toEqual({ x: 1 });
  });
});
