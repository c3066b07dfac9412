import { act, render, screen, waitFor } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { PanelApp } from "./PanelApp";

let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => {
  shell.uninstall();
});

async function mountPanel() {
  const { container } = render(
    <StrictMode>
      <PanelApp />
    </StrictMode>,
  );
  await waitFor(() => expect(window.__LEXORIN_WARM_UP__).toBeTypeOf("function"));
  await waitFor(() => expect(shell.listenerCount("shortcut-triggered-with-text")).toBe(1));
  return container;
}

describe("the panel's warm-up", () => {
  it("draws the waiting content while it lasts, then nothing, and asks the service for nothing", async () => {
    await mountPanel();
    expect(screen.getByTestId("panel")).not.toBeVisible();
    let warming!: Promise<void>;
    act(() => {
      warming = window.__LEXORIN_WARM_UP__!();
    });
    await waitFor(() => expect(screen.getByTestId("panel")).toBeVisible());
    await act(() => warming);
    expect(screen.getByTestId("panel")).not.toBeVisible();
    expect(shell.callsOf("get_actions")).toHaveLength(0);
  });

  it("gives way to an opening that comes meanwhile, which then shows its own text", async () => {
    const container = await mountPanel();
    let warming!: Promise<void>;
    act(() => {
      warming = window.__LEXORIN_WARM_UP__!();
    });
    act(() => shell.emit("shortcut-triggered-with-text", { text: "The opening's own text", editable: false }));
    await act(() => warming);
    expect(container.childElementCount).toBeGreaterThan(0);
    expect(screen.getByRole("textbox")).toHaveProperty("value", "The opening's own text");
    await waitFor(() => expect(shell.callsOf("get_actions").length).toBeGreaterThan(0));
  });
});
