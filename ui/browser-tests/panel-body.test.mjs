// The panel body in Chromium, against the fake native shell: a full streamed
// run, reordering by keyboard and pointer, and its states against their reference pictures.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { expectLooksLike, browserForThisFile } from "./support.mjs";

// A page of its own: the panel window's page with the full panel body in
// the lifecycle's slot and the fake shell installed first.
const harness = "browser-tests/panel-body/index.html";

const ACTIONS = [
  { key: "fix", label: "Fix Grammar", icon: "spellcheck" },
  { key: "shorter", label: "Shorter", icon: "compress" },
  { key: "formal", label: "Formal", icon: "business_center" },
];
const CONTEXT = {
  text: "their going to the libary tomorow",
  editable: true,
  source_app: "org.gnome.TextEditor",
  capture_method: "accessibility",
};

const browser = browserForThisFile({ input: harness });

/**
 * Loads the page, sets the fake's answers, and opens the panel with a
 * selection. `actionsError` makes `get_actions` fail with that text;
 * `streamError` makes `stream_llm_action` fail.
 */
async function openPanel({ actions = ACTIONS, actionsError, streamError, theme = "light" } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(`${browser.server.origin}/${harness}`);
  await page.evaluate(
    ({ actions, actionsError, streamError }) => {
      const shell = window.fakeShell;
      shell.handle("get_actions", () => {
        if (actionsError) throw actionsError;
        return actions;
      });
      shell.handle("stream_llm_action", () => {
        if (streamError) throw streamError;
        return null;
      });
      for (const cmd of ["cancel_llm_stream", "replace_in_source", "open_settings", "login"]) {
        shell.handle(cmd, () => null);
      }
    },
    { actions, actionsError, streamError },
  );
  // The theme arrives the way a change in the settings window reaches the panel.
  await page.waitForFunction(() => window.fakeShell.listenerCount("appearance-changed") > 0);
  await page.evaluate((theme) => window.fakeShell.emit("appearance-changed", theme), theme);
  await page.waitForFunction(() => window.fakeShell.listenerCount("shortcut-triggered-with-text") > 0);
  await page.evaluate((ctx) => window.fakeShell.emit("shortcut-triggered-with-text", ctx), CONTEXT);
  await page.waitForSelector('[data-testid="panel"]');
  await page.waitForFunction((dark) => document.documentElement.classList.contains("dark") === dark, theme === "dark");
  return { page, errors };
}

const toolbarOrder = (page) =>
  page.$$eval('[data-testid="toolbar"] button[data-action-id]', (buttons) => buttons.map((b) => b.dataset.actionId));
const tracked = (page, event) =>
  page.evaluate(
    (event) =>
      window.fakeShell
        .tracked()
        .filter(([e]) => e === event)
        .map(([, d]) => d),
    event,
  );
const lastRequestId = (page) =>
  page.evaluate(() => window.fakeShell.callsOf("stream_llm_action").at(-1)?.args.requestId);
const emitChunk = (page, payload) => page.evaluate((payload) => window.fakeShell.emit("llm-chunk", payload), payload);

async function waitForActions(page, count = ACTIONS.length) {
  await page.waitForFunction(
    (count) => document.querySelectorAll('[data-testid="toolbar"] button[data-action-id]').length === count,
    count,
  );
  await page.waitForSelector('[data-testid="overflow-toggle"]:not([disabled])');
}

async function shoot(page, name) {
  // Let the fonts arrive and the entry animations finish before the picture.
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(400);
  await expectLooksLike(page, `panel-body-${name}`, { omitBackground: true });
}

async function streamPieces(page, pieces) {
  const requestId = await lastRequestId(page);
  for (const token of pieces) await emitChunk(page, { request_id: requestId, done: false, token });
  return requestId;
}

test("a full run: Ctrl+1 streams the result from llm-chunk events, Ctrl+E replaces the selection", async () => {
  const { page, errors } = await openPanel();
  await waitForActions(page);
  await page.keyboard.press("Control+1");
  await page.waitForFunction(() => window.fakeShell.callsOf("stream_llm_action").length === 1);
  const requestId = await streamPieces(page, ["They're ", "going to ", "the library ", "tomorrow."]);
  await page.waitForFunction(
    () => document.querySelector("textarea").value === "They're going to the library tomorrow.",
  );
  assert.equal(await page.isDisabled('[data-testid="toolbar"] button[data-action-id="fix"]'), true);
  await emitChunk(page, { request_id: requestId, done: true, cancelled: false });
  await page.waitForSelector('[data-testid="toolbar"] button[data-action-id="fix"]:not([disabled])');
  assert.match(await page.textContent('[data-testid="word-count"]'), /^6 WORDS$/);
  await page.keyboard.press("Control+e");
  await page.waitForFunction(() => window.fakeShell.callsOf("hide_app").length === 1);
  const replaced = await page.evaluate(() => window.fakeShell.callsOf("replace_in_source").map((c) => c.args));
  assert.deepEqual(replaced, [{ text: "They're going to the library tomorrow." }]);
  const [triggered] = await tracked(page, "action_triggered");
  assert.deepEqual(Object.keys(triggered), [
    "action_id",
    "request_id",
    "input_method",
    "text_chars",
    "position",
    "from_overflow",
  ]);
  assert.equal(triggered.input_method, "keyboard");
  assert.equal((await tracked(page, "panel_closed"))[0].close_method, "replace");
  assert.deepEqual(errors, []);
  await page.close();
});

describe("reordering the overflow list", () => {
  // dnd-kit's keyboard steps take effect asynchronously in a real browser: each waits for the handle's state.
  async function pickUp(page, handle) {
    await handle.focus();
    await page.keyboard.press("Space");
    await page.waitForSelector('[data-testid="drag-handle"][aria-pressed="true"]');
    await page.waitForTimeout(50);
  }
  const dropped = (page) =>
    page.waitForFunction(() => !document.querySelector('[data-testid="drag-handle"][aria-pressed="true"]'));
  async function drop(page) {
    await page.keyboard.press("Space");
    await dropped(page);
  }

  async function openList(page) {
    await page.click('[data-testid="overflow-toggle"]');
    await page.waitForFunction(
      () => getComputedStyle(document.querySelector('[data-testid="overflow-list"]')).opacity === "1",
    );
  }

  test("by keyboard: Space picks the row up, ArrowDown moves it, Space drops it", async () => {
    const { page } = await openPanel({ actions: ACTIONS.slice(0, 2) });
    await waitForActions(page, 2);
    await openList(page);
    const handle = page.locator('[data-testid="overflow-list"] li[data-action-id="fix"] [data-testid="drag-handle"]');
    // Escape cancels a keyboard drag and leaves the panel open.
    await pickUp(page, handle);
    await page.keyboard.press("Escape");
    await dropped(page);
    assert.equal(await page.isVisible('[data-testid="panel"]'), true);
    assert.deepEqual(await toolbarOrder(page), ["fix", "shorter"]);
    await pickUp(page, handle);
    await page.keyboard.press("ArrowDown");
    await page.waitForTimeout(300);
    await drop(page);
    await page.waitForFunction(
      () => document.querySelector('[data-testid="toolbar"] button[data-action-id]')?.dataset.actionId === "shorter",
    );
    assert.deepEqual(await toolbarOrder(page), ["shorter", "fix"]);
    assert.deepEqual(await tracked(page, "actions_reordered"), [
      { first_action: "shorter", second_action: "fix", third_action: null },
    ]);
    assert.equal(await page.evaluate(() => window.fakeShell.callsOf("hide_app").length), 0);
    await page.close();
  });

  test("by pointer: dragging the last row's handle onto the first row moves it to the top", async () => {
    const { page } = await openPanel();
    await waitForActions(page);
    await openList(page);
    const from = await page
      .locator('[data-testid="overflow-list"] li[data-action-id="formal"] [data-testid="drag-handle"]')
      .boundingBox();
    const to = await page.locator('[data-testid="overflow-list"] li[data-action-id="fix"]').boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2, to.y + to.height / 2 - 4, { steps: 12 });
    await page.waitForTimeout(100);
    await page.mouse.up();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="toolbar"] button[data-action-id]')?.dataset.actionId === "formal",
    );
    assert.deepEqual(await toolbarOrder(page), ["formal", "fix", "shorter"]);
    assert.deepEqual(await tracked(page, "actions_reordered"), [
      { first_action: "formal", second_action: "fix", third_action: "shorter" },
    ]);
    // The drop ran no action.
    assert.equal(await page.evaluate(() => window.fakeShell.callsOf("stream_llm_action").length), 0);
    await page.close();
  });

  test("the new order holds through closing and reopening, not through a restart", async () => {
    const { page } = await openPanel();
    await waitForActions(page);
    await openList(page);
    const handle = page.locator(
      '[data-testid="overflow-list"] li[data-action-id="formal"] [data-testid="drag-handle"]',
    );
    // Picked up and dropped in its own place: nothing changes, nothing is sent.
    await pickUp(page, handle);
    await drop(page);
    assert.deepEqual(await toolbarOrder(page), ["fix", "shorter", "formal"]);
    assert.deepEqual(await tracked(page, "actions_reordered"), []);
    await pickUp(page, handle);
    await page.keyboard.press("ArrowUp");
    await page.waitForTimeout(300);
    await drop(page);
    assert.deepEqual(await toolbarOrder(page), ["fix", "formal", "shorter"]);

    // Closed by the focus loss, reopened with the service's answer held back:
    // the user's order shows at once and stays when the list arrives.
    await page.evaluate(() => {
      window.fakeShell.handle("get_actions", () => new Promise((resolve) => (window.answerActions = resolve)));
      window.fakeShell.blur(true);
    });
    await page.waitForSelector('[data-testid="panel"][data-stage="open"]', { state: "detached" });
    await page.evaluate((ctx) => window.fakeShell.emit("shortcut-triggered-with-text", ctx), CONTEXT);
    await page.waitForFunction(() => typeof window.answerActions === "function");
    assert.deepEqual(await toolbarOrder(page), ["fix", "formal", "shorter"]);
    await page.evaluate((actions) => window.answerActions(actions), ACTIONS);
    await waitForActions(page);
    assert.deepEqual(await toolbarOrder(page), ["fix", "formal", "shorter"]);
    await page.close();

    // A new page is a restarted application: the service's order is back.
    const restarted = await openPanel();
    await waitForActions(restarted.page);
    assert.deepEqual(await toolbarOrder(restarted.page), ["fix", "shorter", "formal"]);
    await restarted.page.close();
  });

  test("opening the list scrolls the first of the cut-off buttons to its top", async () => {
    const many = Array.from({ length: 9 }, (_, i) => ({
      key: `a${i + 1}`,
      label: `Action number ${i + 1}`,
      icon: "bolt",
    }));
    const { page } = await openPanel({ actions: many });
    await waitForActions(page, 9);
    // A plain wheel over the bar scrolls the row sideways.
    const toolbar = await page.locator('[data-testid="toolbar"]').boundingBox();
    await page.mouse.move(toolbar.x + 100, toolbar.y + toolbar.height / 2);
    await page.mouse.wheel(0, 120);
    await page.waitForFunction(() => document.querySelector('[data-testid="toolbar"] > div').scrollLeft > 0);
    await page.mouse.wheel(0, -1000);
    await page.waitForFunction(() => document.querySelector('[data-testid="toolbar"] > div').scrollLeft === 0);
    // Text widths settle once the fonts are in.
    await page.evaluate(() => document.fonts.ready);
    const firstHidden = await page.evaluate(() => {
      const row = document.querySelector('[data-testid="toolbar"] > div').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('[data-testid="toolbar"] button[data-action-id]')];
      return buttons.find((b) => {
        const box = b.getBoundingClientRect();
        return (box.left + box.right) / 2 > row.right;
      })?.dataset.actionId;
    });
    assert.ok(firstHidden, "some buttons lie beyond the row's end");
    await openList(page);
    await page.waitForFunction(
      (id) => {
        const list = document.querySelector('[data-testid="overflow-list"]');
        const row = list.querySelector(`li[data-action-id="${id}"]`);
        return Math.abs(row.getBoundingClientRect().top - list.getBoundingClientRect().top) <= 1;
      },
      firstHidden,
      { timeout: 5000 },
    );
    await page.close();
  });
});

describe("a long error and the keyboard leave every control in reach", () => {
  // A service's error page passed on whole, as a 502 from a proxy gives it: about 900 characters.
  const PAGE_ERROR =
    "Service error 502: <html><head><title>502 Bad Gateway</title></head><body>" +
    "<center><h1>502 Bad Gateway</h1></center><p>The proxy could not reach the upstream service. ".repeat(8) +
    "</p><hr><center>gateway</center></body></html>";

  /** The controls whose centre some other element covers, by their text. */
  const covered = (page, selector) =>
    page.$$eval(selector, (controls) =>
      controls
        .filter((control) => {
          const box = control.getBoundingClientRect();
          const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
          return !control.contains(hit);
        })
        .map((control) => control.textContent.trim() || control.getAttribute("aria-label")),
    );

  test("the banner keeps a few lines of the whole text and scrolls the rest; the bar and the footer stay free", async () => {
    const { page, errors } = await openPanel({ streamError: PAGE_ERROR });
    await waitForActions(page);
    await page.click('[data-testid="toolbar"] button[data-action-id="fix"]');
    await page.waitForSelector('[role="alert"]');
    const text = page.locator('[data-testid="error-banner-text"]');
    assert.equal(await text.textContent(), PAGE_ERROR);
    assert.deepEqual(
      await covered(page, '[data-testid="toolbar"] button, [data-testid="panel-footer"] button, [role="alert"] button'),
      [],
    );
    // The first lines show; the rest is reached by scrolling, from the keyboard too.
    const { clientHeight, scrollHeight } = await text.evaluate((el) => ({
      clientHeight: el.clientHeight,
      scrollHeight: el.scrollHeight,
    }));
    assert.ok(clientHeight >= 60 && clientHeight <= 90, `the banner's text is ${clientHeight} px high`);
    assert.ok(scrollHeight > clientHeight * 2);
    await text.focus();
    await page.keyboard.press("End");
    await page.waitForFunction(
      () => {
        const el = document.querySelector('[data-testid="error-banner-text"]');
        return el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
      },
      null,
      { timeout: 5000 },
    );
    // The actions still run.
    await page.click('[data-testid="toolbar"] button[data-action-id="shorter"]');
    await page.waitForFunction(() => window.fakeShell.callsOf("stream_llm_action").length === 2);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("a short error keeps its banner out of the Tab order", async () => {
    const { page } = await openPanel({ streamError: "The service is busy. Try again in a minute." });
    await waitForActions(page);
    await page.click('[data-testid="toolbar"] button[data-action-id="fix"]');
    await page.waitForSelector('[role="alert"]');
    assert.equal(await page.getAttribute('[data-testid="error-banner-text"]', "tabindex"), null);
    await page.close();
  });

  test("Retry of Connection Lost stays in reach under a long banner", async () => {
    const { page } = await openPanel({ streamError: PAGE_ERROR });
    await waitForActions(page);
    // Reopened while the service's answer is held back: the remembered actions show, one runs and
    // fails, and then the list fails too.
    await page.evaluate(() => {
      window.fakeShell.handle("get_actions", () => new Promise((_, reject) => (window.failActions = reject)));
      window.fakeShell.blur(true);
    });
    await page.waitForSelector('[data-testid="panel"][data-stage="open"]', { state: "detached" });
    await page.evaluate((ctx) => window.fakeShell.emit("shortcut-triggered-with-text", ctx), CONTEXT);
    await page.waitForFunction(() => typeof window.failActions === "function");
    await page.click('[data-testid="toolbar"] button[data-action-id="fix"]');
    await page.waitForSelector('[role="alert"]');
    await page.evaluate(() => window.failActions("Request failed: connection refused"));
    await page.waitForSelector("text=Connection Lost");
    assert.deepEqual(await covered(page, 'button:has-text("Retry")'), []);
    await page.close();
  });

  test("Tab's focus ring around an action button is drawn whole", async () => {
    const { page } = await openPanel();
    await waitForActions(page);
    const button = page.locator('[data-testid="toolbar"] button[data-action-id="fix"]');
    const box = await button.boundingBox();
    // Three pixel rows just outside the button, above, below and on its left.
    const outside = [
      { x: box.x, y: box.y - 3, width: box.width, height: 3 },
      { x: box.x, y: box.y + box.height, width: box.width, height: 3 },
      { x: box.x - 3, y: box.y, width: 3, height: box.height },
    ];
    const shots = () =>
      Promise.all(outside.map((clip) => page.screenshot({ clip, animations: "disabled", caret: "hide" })));
    const before = await shots();
    for (let i = 0; i < 10 && !(await button.evaluate((el) => el === document.activeElement)); i++) {
      await page.keyboard.press("Tab");
    }
    assert.equal(await button.evaluate((el) => el.matches(":focus-visible")), true);
    const after = await shots();
    assert.deepEqual(
      after.map((shot, i) => !shot.equals(before[i])),
      [true, true, true],
      "the ring shows above, below and left of the button",
    );
    await page.close();
  });
});

describe("looks like its reference pictures", () => {
  for (const theme of ["light", "dark"]) {
    test(`${theme}: idle and streaming`, async () => {
      const { page, errors } = await openPanel({ theme });
      await waitForActions(page);
      await shoot(page, `idle-${theme}`);
      await page.click('[data-testid="overflow-toggle"]');
      await shoot(page, `overflow-open-${theme}`);
      await page.click('[data-testid="overflow-toggle"]');
      await page.click('[data-testid="toolbar"] button[data-action-id="formal"]');
      await page.waitForFunction(() => window.fakeShell.callsOf("stream_llm_action").length === 1);
      await streamPieces(page, ["They are going ", "to the library tomorrow, ", "as planned"]);
      await page.waitForSelector("text=Generating...");
      await shoot(page, `streaming-${theme}`);
      assert.deepEqual(errors, []);
      await page.close();
    });

    test(`${theme}: the sign-in prompt`, async () => {
      const { page } = await openPanel({ theme, actionsError: "Not signed in: unauthenticated" });
      await page.waitForSelector("text=Sign in to continue");
      await shoot(page, `sign-in-${theme}`);
      await page.close();
    });

    test(`${theme}: Connection Lost`, async () => {
      const { page } = await openPanel({ theme, actionsError: "Request failed: connection refused" });
      await page.waitForSelector("text=Connection Lost");
      await shoot(page, `connection-lost-${theme}`);
      await page.close();
    });

    test(`${theme}: the error banner`, async () => {
      const { page } = await openPanel({ theme, streamError: "The service is busy. Try again in a minute." });
      await waitForActions(page);
      await page.click('[data-testid="toolbar"] button[data-action-id="fix"]');
      await page.waitForSelector('[role="alert"]');
      await shoot(page, `banner-${theme}`);
      await page.close();
    });
  }
});
