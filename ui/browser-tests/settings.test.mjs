// The settings window's page in Chromium against the fake shell: its looks in
// light and dark (General idle, recording, pending with an error; Account),
// against their reference pictures.
import assert from "node:assert/strict";
import { test } from "node:test";
import { expectLooksLike, browserForThisFile } from "./support.mjs";

const REFUSED =
  "Failed to register 'CommandOrControl+Alt+KeyK': the combination Control+Alt+K is held by another application. Reverted to 'CommandOrControl+Shift+E'.";

const browser = browserForThisFile({ fakeShell: true });

/** A settings page (800 by 600) in `appearance`, signed in or out. */
async function openSettings(appearance, { signedIn = false } = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 800, height: 600 });
  await page.addInitScript({
    content: `${browser.fakeScript}
window.__fake = LexorinFakeShell.installFakeShell({
  label: "settings",
  handlers: {
    get_settings: () => ({ api_host: "", appearance: ${JSON.stringify(appearance)}, global_shortcut: "CommandOrControl+Shift+E" }),
    get_auth_status: () => (${signedIn} ? { logged_in: true, email: "ada@example.com" } : { logged_in: false, email: null }),
    update_settings: (args) => { if (args.key === "global_shortcut") throw ${JSON.stringify(REFUSED)}; return null; },
  },
});`,
  });
  await page.goto(`${browser.server.origin}/`);
  await page.getByText("version 9.8.7").waitFor();
  await page.getByText("Ctrl", { exact: true }).waitFor();
  await page.waitForFunction(
    (dark) => document.documentElement.classList.contains("dark") === dark,
    appearance === "dark",
  );
  await page.evaluate(() => document.fonts.ready);
  return page;
}

const styleOf = (page, selector, props) =>
  page.evaluate(
    ([sel, names]) => {
      const style = getComputedStyle(document.querySelector(sel));
      return Object.fromEntries(names.map((n) => [n, style.getPropertyValue(n)]));
    },
    [selector, props],
  );

async function shot(page, name) {
  // Past the 150 ms colour transitions.
  await page.waitForTimeout(250);
  // The version line is masked: a new version is no new look.
  return expectLooksLike(page, name, { mask: [page.getByText(/^version /)] });
}

for (const appearance of ["light", "dark"]) {
  const dark = appearance === "dark";

  test(`${appearance}: General idle, recording, pending with an error`, async () => {
    const page = await openSettings(appearance);

    const frame = await styleOf(page, "body > div > div", ["background-color", "color"]);
    assert.deepEqual(
      frame,
      dark
        ? { "background-color": "rgb(9, 9, 11)", color: "rgb(255, 255, 255)" }
        : { "background-color": "rgb(245, 247, 249)", color: "rgb(44, 47, 49)" },
    );
    const sidebar = await styleOf(page, "nav", ["width", "padding-top", "padding-left", "row-gap"]);
    assert.deepEqual(sidebar, { width: "160px", "padding-top": "24px", "padding-left": "12px", "row-gap": "8px" });
    const pane = await styleOf(page, "main", ["padding-top", "padding-right", "overflow-y", "background-image"]);
    assert.equal(pane["padding-top"], "32px");
    assert.equal(pane["overflow-y"], "auto");
    assert.match(pane["background-image"], dark ? /^radial-gradient/ : /^linear-gradient/);
    // The selected card's ring sits 2 px off, against the window's own background.
    const ring = await page.evaluate(() => {
      const card = document.querySelector('[aria-pressed="true"] > div');
      return getComputedStyle(card).boxShadow;
    });
    assert.match(ring, dark ? /rgb\(9, 9, 11\) 0px 0px 0px 2px/ : /rgb\(245, 247, 249\) 0px 0px 0px 2px/);
    await shot(page, `settings-general-idle-${appearance}`);

    await page.getByRole("button", { name: "Record New" }).click();
    await page.getByText("Press a key combination…").waitFor();
    await shot(page, `settings-general-recording-${appearance}`);

    await page.keyboard.press("Control+Alt+KeyK");
    await page.getByText("K", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText(REFUSED).waitFor();
    assert.ok(await page.getByRole("button", { name: "Save" }).isEnabled());
    assert.ok(await page.getByRole("button", { name: "Cancel" }).isVisible());
    const keycaps = await page.locator("kbd").allTextContents();
    assert.deepEqual(keycaps, ["Ctrl", "Alt", "K"]);
    await shot(page, `settings-general-pending-error-${appearance}`);
    await page.close();
  });

  test(`${appearance}: Account signed in`, async () => {
    const page = await openSettings(appearance, { signedIn: true });
    await page.getByRole("button", { name: "Account" }).click();
    await page.getByRole("heading", { name: "Account Settings" }).waitFor();
    const heading = await styleOf(page, "main h1", ["font-size", "font-weight", "color"]);
    assert.deepEqual(heading, {
      "font-size": "20px",
      "font-weight": "700",
      color: dark ? "rgb(255, 255, 255)" : "rgb(44, 47, 49)",
    });
    await shot(page, `settings-account-${appearance}`);
    await page.close();
  });
}

test("signed out: the Account tab cannot be chosen", async () => {
  const page = await openSettings("light");
  const account = page.getByRole("button", { name: "Account" });
  assert.ok(await account.isDisabled());
  assert.equal(await account.evaluate((el) => getComputedStyle(el).cursor), "not-allowed");
  await shot(page, "settings-signed-out-light");
  await page.close();
});
