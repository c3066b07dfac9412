import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { AuthStatus } from "../bridge";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { SettingsApp } from "./SettingsApp";

let shell: FakeShell;
afterEach(() => shell.uninstall());

/** Answers get_auth_status from a queue of controllable promises, in call order. */
function statusQueue() {
  const answers: Array<{ resolve: (s: AuthStatus) => void; reject: (e: string) => void }> = [];
  const handler = () =>
    new Promise<AuthStatus>((resolve, reject) => {
      answers.push({ resolve, reject });
    });
  return { handler, answers };
}

const SIGNED_IN: AuthStatus = { logged_in: true, email: "ada@example.com" };
const SIGNED_OUT: AuthStatus = { logged_in: false, email: null };

function mount(status: AuthStatus | (() => unknown) = SIGNED_OUT, handlers: Record<string, () => unknown> = {}) {
  shell = installFakeShell({
    label: "settings",
    handlers: {
      get_auth_status: typeof status === "function" ? status : () => status,
      login: () => null,
      logout: () => null,
      ...handlers,
    },
  });
  return render(<SettingsApp />);
}

const tab = (name: string) => screen.getByRole("button", { name: new RegExp(name) });
const sidebar = () => screen.getByRole("navigation");
const tabViews = () => shell.tracked().filter(([event]) => event === "settings_tab_viewed");

describe("SettingsApp", () => {
  it("opens on General, counts the opening once, and shows the version when the status is known", async () => {
    mount(SIGNED_OUT);
    expect(screen.getByRole("heading", { name: "Appearance" })).toBeInTheDocument();
    expect(within(sidebar()).getByRole("status")).toBeInTheDocument();
    await within(sidebar()).findByText("version 9.8.7");
    expect(within(sidebar()).queryByRole("status")).not.toBeInTheDocument();
    expect(shell.tracked()).toEqual([["settings_opened", null]]);
    expect(tab("General")).toHaveAttribute("aria-current", "page");
  });

  it("signed out: Account is disabled and the Sign In button is offered", async () => {
    mount(SIGNED_OUT);
    const signIn = await screen.findByRole("button", { name: "Sign In" });
    expect(tab("Account")).toBeDisabled();
    fireEvent.click(tab("Account"));
    expect(tabViews()).toEqual([]);
    expect(signIn).toBeEnabled();
  });

  it("signed in: tab views are counted with their tab, the first one at opening excepted", async () => {
    mount(SIGNED_IN);
    await within(sidebar()).findByText("ada@example.com");
    fireEvent.click(tab("Account"));
    expect(screen.getByRole("heading", { name: "Account Settings" })).toBeInTheDocument();
    expect(screen.getByText("Email Address").nextElementSibling).toHaveTextContent("ada@example.com");
    fireEvent.click(tab("General"));
    fireEvent.click(tab("General"));
    expect(tabViews()).toEqual([
      ["settings_tab_viewed", { tab: "account" }],
      ["settings_tab_viewed", { tab: "general" }],
      ["settings_tab_viewed", { tab: "general" }],
    ]);
  });

  it.each([
    ["the account tab's Log Out", () => screen.getByRole("button", { name: /Log Out/ })],
    ["the sidebar's Sign out", () => screen.getByRole("button", { name: "Sign out" })],
  ])("signing out on the Account tab with %s switches to General", async (_, button) => {
    let status = SIGNED_IN;
    mount(() => status, {
      logout: () => {
        status = SIGNED_OUT;
        return null;
      },
    });
    await within(sidebar()).findByText("ada@example.com");
    fireEvent.click(tab("Account"));
    fireEvent.click(button());
    await screen.findByRole("button", { name: "Sign In" });
    expect(await screen.findByRole("heading", { name: "Appearance" })).toBeInTheDocument();
    expect(tab("Account")).toBeDisabled();
    const order = shell.calls
      .map((c) => (c.cmd === "track_analytics_event" ? `track:${String(c.args.event)}` : c.cmd))
      .filter((c) => c === "logout" || c === "get_auth_status" || c.startsWith("track:"));
    expect(order).toEqual([
      "track:settings_opened",
      "get_auth_status",
      "track:settings_tab_viewed",
      "track:logout",
      "logout",
      "get_auth_status",
      "track:settings_tab_viewed",
    ]);
    expect(tabViews().at(-1)).toEqual(["settings_tab_viewed", { tab: "general" }]);
  });

  it("tracks logout before the call goes out", async () => {
    mount(SIGNED_IN);
    fireEvent.click(await screen.findByRole("button", { name: "Sign out" }));
    await waitFor(() => expect(shell.callsOf("logout")).toHaveLength(1));
    const cmds = shell.calls.map((c) => (c.cmd === "track_analytics_event" ? `track:${String(c.args.event)}` : c.cmd));
    expect(cmds.indexOf("track:logout")).toBeLessThan(cmds.indexOf("logout"));
  });

  it('shows "Signed in" when the address is unknown, in the sidebar and on the Account tab', async () => {
    mount({ logged_in: true, email: null });
    await within(sidebar()).findByText("Signed in");
    fireEvent.click(tab("Account"));
    expect(screen.getByText("Email Address").nextElementSibling).toHaveTextContent("Signed in");
  });

  it("a failed status request counts as signed out", async () => {
    mount(() => {
      throw "network down";
    });
    await screen.findByRole("button", { name: "Sign In" });
    expect(tab("Account")).toBeDisabled();
  });

  it("a failed version query hides the version line", async () => {
    mount(SIGNED_OUT, {
      "plugin:app|version": () => {
        throw "no";
      },
    });
    await screen.findByRole("button", { name: "Sign In" });
    expect(within(sidebar()).queryByText(/^version/)).not.toBeInTheDocument();
  });

  it("a sign-in error shows under the block, is cleared by the next attempt, and the status is asked after each", async () => {
    let fail = true;
    mount(SIGNED_OUT, {
      login: () => {
        if (fail) throw "Login timed out";
        return null;
      },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Sign In" }));
    expect(await within(sidebar()).findByText("Login timed out")).toBeInTheDocument();
    expect(shell.callsOf("get_auth_status")).toHaveLength(2);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Sign In" }));
    await waitFor(() => expect(shell.callsOf("get_auth_status")).toHaveLength(3));
    expect(within(sidebar()).queryByText("Login timed out")).not.toBeInTheDocument();
  });

  it("a long sign-in error, cut to one line, is whole on hover and is announced whole", async () => {
    const long = `Token exchange failed: 502 Bad Gateway: ${"<p>upstream unavailable</p>".repeat(6)}`;
    mount(SIGNED_OUT, {
      login: () => {
        throw long;
      },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Sign In" }));
    const alert = await within(sidebar()).findByRole("alert");
    expect(alert).toHaveTextContent(long, { normalizeWhitespace: false });
    expect(alert).toHaveAttribute("title", long);
  });

  it("refreshes on auth-changed and auth-token-refreshed; the spinner shows meanwhile and the last answer wins", async () => {
    const queue = statusQueue();
    mount(queue.handler);
    await waitFor(() => expect(queue.answers).toHaveLength(1));
    await waitFor(() => expect(shell.listenerCount("auth-token-refreshed")).toBe(1));
    await act(async () => queue.answers[0].resolve(SIGNED_OUT));
    await screen.findByRole("button", { name: "Sign In" });

    act(() => shell.emit("auth-changed", null));
    await waitFor(() => expect(queue.answers).toHaveLength(2));
    expect(within(sidebar()).getByRole("status")).toBeInTheDocument();
    expect(within(sidebar()).queryByText(/^version/)).not.toBeInTheDocument();
    act(() => shell.emit("auth-token-refreshed", null));
    await waitFor(() => expect(queue.answers).toHaveLength(3));

    // The later request answers first; the earlier answer arrives last and stands.
    await act(async () => queue.answers[2].resolve({ logged_in: true, email: "late@example.com" }));
    await act(async () => queue.answers[1].resolve({ logged_in: true, email: "first@example.com" }));
    expect(within(sidebar()).getByText("first@example.com")).toBeInTheDocument();
    expect(within(sidebar()).getByText("version 9.8.7")).toBeInTheDocument();
  });

  it("unsubscribes from both auth events when it goes away", async () => {
    const { unmount } = mount(SIGNED_OUT);
    await waitFor(() => expect(shell.listenerCount("auth-changed")).toBe(1));
    await waitFor(() => expect(shell.listenerCount("auth-token-refreshed")).toBe(1));
    unmount();
    await waitFor(() => expect(shell.listenerCount("auth-changed")).toBe(0));
    expect(shell.listenerCount("auth-token-refreshed")).toBe(0);
  });
});
