import { render, screen, waitFor } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import App from "./App";
import { installFakeScheme, type FakeScheme } from "./test/fakeMatchMedia";
import { installFakeShell, type FakeShell } from "./test/fakeShell";

let shell: FakeShell;
let scheme: FakeScheme;
afterEach(() => {
  shell.uninstall();
  scheme.restore();
  document.documentElement.classList.remove("dark");
});

function mount(label: string) {
  scheme = installFakeScheme(false);
  shell = installFakeShell({
    label,
    handlers: { get_settings: () => ({ api_host: "", appearance: "dark", global_shortcut: "" }) },
  });
  return render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

describe("App", () => {
  it('shows the settings view in window "settings" and applies the appearance there too', async () => {
    mount("settings");
    expect(screen.getByRole("heading", { name: "Settings" })).toBeInTheDocument();
    await waitFor(() => expect(document.documentElement).toHaveClass("dark"));
    expect(shell.listenerCount("shortcut-triggered")).toBe(0);
  });

  it('runs the panel in window "main": nothing drawn until an opening', async () => {
    mount("main");
    await waitFor(() => expect(shell.listenerCount("shortcut-triggered")).toBe(1));
    expect(screen.getByTestId("panel")).not.toBeVisible();
    await waitFor(() => expect(document.documentElement).toHaveClass("dark"));
  });
});
