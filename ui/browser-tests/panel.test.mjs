import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { expectLooksLike, browserForThisFile } from "./support.mjs";

const browser = browserForThisFile({ fakeShell: true });

/** A page of window "main" with the fake shell answering `get_settings` with `appearance`. */
async function openPanelPage(appearance, { fakeClock = false } = {}) {
  const page = await browser.context.newPage();
  if (fakeClock) await page.clock.install();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  await page.addInitScript({
    content: `${browser.fakeScript}
window.__fake = LexorinFakeShell.installFakeShell({
  handlers: {
    get_settings: () => ({ api_host: "", appearance: ${JSON.stringify(appearance)}, global_shortcut: "" }),
  },
});`,
  });
  await page.goto(`${browser.server.origin}/`);
  await page.waitForFunction(
    () =>
      window.__fake.listenerCount("shortcut-triggered-with-text") === 1 &&
      window.__fake.listenerCount("window://blur") === 1 &&
      window.__fake.listenerCount("appearance-changed") === 1,
  );
  return { page, requests };
}

async function showSelection(page, text) {
  await page.evaluate((value) => {
    window.__fake.window.visible = true;
    window.__fake.emit("shortcut-triggered-with-text", {
      text: value,
      editable: true,
      source_app: "org.gnome.TextEditor",
      capture_method: "accessibility",
    });
  }, text);
  const area = page.getByPlaceholder("Paste text or type command...");
  await area.waitFor();
  return area;
}

test("the built page holds one script, one stylesheet and the five fonts", async () => {
  const assets = await readdir(join(browser.dist, "assets"));
  const pattern = [
    /^index-[\w-]+\.css$/,
    /^index-[\w-]+\.js$/,
    /^inter-medium-[\w-]+\.woff2$/,
    /^inter-regular-[\w-]+\.woff2$/,
    /^inter-semibold-[\w-]+\.woff2$/,
    /^jetbrains-mono-medium-[\w-]+\.woff2$/,
    /^material-symbols-outlined-[\w-]+\.woff2$/,
  ];
  assert.equal(assets.length, pattern.length, assets.join(", "));
  for (const expected of pattern) {
    assert.equal(assets.filter((name) => expected.test(name)).length, 1, `${expected} in ${assets.join(", ")}`);
  }
});

test("the panel renders with its fonts and icons, all from the page's origin", async () => {
  const { page, requests } = await openPanelPage("light");
  const area = await showSelection(page, "Fonts and icons ship with the page.");
  assert.equal(await area.inputValue(), "Fonts and icons ship with the page.");
  assert.ok(await area.evaluate((el) => el === document.activeElement));

  const fonts = await page.evaluate(async () => {
    const icon = document.createElement("span");
    icon.className = "material-symbols-outlined";
    icon.textContent = "close";
    document.body.append(icon);
    const faces = {};
    for (const font of [
      "400 15px Inter",
      "500 15px Inter",
      "600 15px Inter",
      "500 12px 'JetBrains Mono'",
      "400 18px 'Material Symbols Outlined'",
    ]) {
      const loaded = await document.fonts.load(font);
      faces[font] = loaded.map((face) => face.status);
    }
    await document.fonts.ready;
    const box = icon.getBoundingClientRect();
    return {
      faces,
      failed: [...document.fonts].filter((face) => face.status === "error").map((face) => face.family),
      iconWidth: box.width,
      iconHeight: box.height,
      areaFont: getComputedStyle(document.querySelector("textarea")).fontFamily,
    };
  });
  for (const [font, statuses] of Object.entries(fonts.faces)) {
    assert.deepEqual(statuses, ["loaded"], `${font}: ${statuses}`);
  }
  assert.deepEqual(fonts.failed, []);
  // The ligature draws one 18 px glyph instead of five letters.
  assert.ok(Math.abs(fonts.iconWidth - 18) < 1 && Math.abs(fonts.iconHeight - 18) < 1, JSON.stringify(fonts));
  assert.match(fonts.areaFont, /^Inter,/);

  const origin = browser.server.origin;
  const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith("data:"));
  assert.deepEqual(foreign, []);
  assert.ok(requests.some((url) => /\/assets\/inter-regular-[\w-]+\.woff2$/.test(url)));
  assert.ok(requests.some((url) => /\/assets\/material-symbols-outlined-[\w-]+\.woff2$/.test(url)));
  await page.close();
});

test("icons the service may name, not only the page's own, draw as one glyph each", async () => {
  const { page } = await openPanelPage("light");
  await showSelection(page, "Icons");
  const names = [
    "home_storage",
    "cloud_off",
    "identity_platform",
    "format_line_spacing",
    "progress_activity",
    "auto_fix_high",
    "translate",
    "spellcheck",
    "summarize",
    "short_text",
    "edit_note",
    "format_quote",
    "psychology",
    "10k",
    "3d_rotation",
    "zoom_out_map",
  ];
  const sizes = await page.evaluate(async (all) => {
    await document.fonts.load("400 18px 'Material Symbols Outlined'");
    return all.map((name) => {
      const icon = document.createElement("span");
      icon.className = "material-symbols-outlined";
      icon.textContent = name;
      document.body.append(icon);
      const box = icon.getBoundingClientRect();
      icon.remove();
      return { name, width: box.width, height: box.height };
    });
  }, names);
  for (const size of sizes) {
    assert.ok(Math.abs(size.width - 18) < 1 && Math.abs(size.height - 18) < 1, JSON.stringify(size));
  }
  await page.close();
});

test("light and dark: the surface follows the appearance and looks like its reference pictures", async () => {
  const { page } = await openPanelPage("light");
  await showSelection(page, "The quick brown fox jumps over the lazy dog.\n".repeat(12));
  await page.evaluate(() => document.fonts.ready);

  const look = () =>
    page.evaluate(() => {
      const surface = document.querySelector(".glass-container");
      const style = getComputedStyle(surface);
      return {
        dark: document.documentElement.classList.contains("dark"),
        background: style.backgroundColor,
        backdrop: style.backdropFilter,
        radius: style.borderRadius,
        text: getComputedStyle(document.querySelector("textarea")).color,
        bodyBackground: getComputedStyle(document.body).backgroundColor,
      };
    });

  await page.waitForFunction(() => !document.documentElement.classList.contains("dark"));
  const light = await look();
  assert.equal(light.background, "rgb(255, 255, 255)");
  assert.equal(light.backdrop, "blur(32px) saturate(1.8)");
  assert.equal(light.radius, "14px");
  assert.equal(light.bodyBackground, "rgba(0, 0, 0, 0)");
  // Let the opening animation finish before the picture.
  await page.waitForTimeout(300);
  const lightShot = await expectLooksLike(page, "panel-light", { omitBackground: true });

  await page.evaluate(() => window.__fake.emit("appearance-changed", "dark"));
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  const dark = await look();
  assert.equal(dark.background, "rgb(18, 18, 20)");
  assert.equal(dark.text, "rgb(255, 255, 255)");
  await page.waitForTimeout(350);
  const darkShot = await expectLooksLike(page, "panel-dark", { omitBackground: true });

  assert.notDeepEqual(lightShot, darkShot);
  await page.close();
});

test("the panel closes on Escape in the order the core relies on and reopens with the last text", async () => {
  const { page } = await openPanelPage("light", { fakeClock: true });
  const area = await showSelection(page, "first");
  await area.fill("first, edited");
  // Past the typing pause, whatever the machine's load.
  await page.clock.runFor(400);
  await page.keyboard.press("Escape");
  // The closed panel draws nothing: its next content waits hidden.
  await area.waitFor({ state: "hidden" });
  const calls = await page.evaluate(() => window.__fake.calls.map((call) => call.cmd));
  const hideApp = calls.indexOf("hide_app");
  assert.ok(hideApp >= 0 && hideApp < calls.indexOf("plugin:window|hide"), calls.join(", "));

  await page.evaluate(() => window.__fake.emit("shortcut-triggered", { error: "unable-to-select-text" }));
  const reopened = page.getByPlaceholder("Paste text or type command...");
  await reopened.waitFor();
  assert.equal(await reopened.inputValue(), "first, edited");
  await page.close();
});

test("the resize cursors are the drawn double arrows, over any other cursor", async () => {
  const { page } = await openPanelPage("light");
  const cursors = await page.evaluate(async () => {
    const probe = (className) => {
      const el = document.createElement("div");
      el.className = `${className} cursor-pointer`;
      document.body.append(el);
      return getComputedStyle(el).cursor;
    };
    // Paints the cursor picture and reads the alpha of a few points.
    const alphaAt = async (cursor, points) => {
      const url = /url\("(.*?)"\)/.exec(cursor)[1];
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = 16;
      canvas.height = 16;
      const g = canvas.getContext("2d");
      g.drawImage(image, 0, 0);
      return points.map(([x, y]) => g.getImageData(x, y, 1, 1).data[3]);
    };
    const nwse = probe("cursor-nwse-custom");
    const nesw = probe("cursor-nesw-custom");
    // Centre, both ends of the line, the other diagonal's corners, the middle of an edge.
    const points = [
      [8, 8],
      [3, 3],
      [12, 12],
      [12, 3],
      [3, 12],
      [8, 0],
    ];
    return { nwse, nesw, nwseAlpha: await alphaAt(nwse, points), neswAlpha: await alphaAt(nesw, points) };
  });
  assert.match(cursors.nwse, /^url\("data:image\/svg\+xml,.*"\) 8 8, nwse-resize$/);
  assert.match(cursors.nesw, /^url\("data:image\/svg\+xml,.*"\) 8 8, nesw-resize$/);
  const [centre, a, b, c, d, edge] = cursors.nwseAlpha;
  assert.ok(centre > 200 && a > 200 && b > 200, JSON.stringify(cursors.nwseAlpha));
  assert.ok(c === 0 && d === 0 && edge === 0, JSON.stringify(cursors.nwseAlpha));
  const [centre2, a2, b2, c2, d2, edge2] = cursors.neswAlpha;
  assert.ok(centre2 > 200 && c2 > 200 && d2 > 200, JSON.stringify(cursors.neswAlpha));
  assert.ok(a2 === 0 && b2 === 0 && edge2 === 0, JSON.stringify(cursors.neswAlpha));
  await page.close();
});
