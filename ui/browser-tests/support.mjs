// Builds the page into a private folder, serves it on 127.0.0.1, and drives
// Debian's Chromium with the fake native shell installed before the page's
// own script runs; compares screenshots with the reference images beside the
// tests.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { basename, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { promisify } from "node:util";
import { chromium } from "playwright-core";
import { build } from "vite";

export const uiDir = resolve(fileURLToPath(new URL("..", import.meta.url)));

const CHROMIUM = process.env.LEXORIN_CHROMIUM ?? "/usr/bin/chromium";
const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-dev-shm-usage",
];

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
};

/** A folder of its own for one test run; removed by `cleanup`. */
export async function workDir() {
  return mkdtemp(join(tmpdir(), "lexorin-browser-"));
}

/** Runs the production build into `outDir`; `input`, a page of its own (relative to ui/), instead of the app's. */
export async function buildPage(outDir, input) {
  await build({
    root: uiDir,
    configFile: join(uiDir, "vite.config.ts"),
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: true,
      ...(input ? { rolldownOptions: { input: join(uiDir, input) } } : {}),
    },
  });
}

/** The fake shell as a classic script that defines `LexorinFakeShell.installFakeShell`. */
export async function fakeShellScript() {
  const result = await build({
    root: uiDir,
    configFile: false,
    logLevel: "warn",
    build: {
      write: false,
      minify: false,
      lib: { entry: join(uiDir, "src/test/fakeShell.ts"), formats: ["iife"], name: "LexorinFakeShell" },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  const chunk = outputs.flatMap((o) => o.output).find((item) => item.type === "chunk");
  if (!chunk) throw new Error("the fake shell did not bundle");
  return chunk.code;
}

/** Serves `root` on an ephemeral loopback port; "/" is the page. */
export async function serve(root) {
  const served = [];
  const server = createServer(async (request, response) => {
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    served.push(path);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { "content-type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    served,
    close: () => new Promise((done) => server.close(done)),
  };
}

/** Chromium with a fresh profile in `profileDir`. */
export async function launch(profileDir) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 600, height: 300 },
  });
}

export async function cleanup(dir) {
  await rm(dir, { recursive: true, force: true });
}

/**
 * One test file's browser: the page built into a folder of its own (`input` as for buildPage),
 * served, Chromium with a fresh profile, and with `fakeShell` the fake shell's script. `stop` ends
 * them and removes the folder.
 */
export async function startBrowser({ input, fakeShell = false } = {}) {
  const dir = await workDir();
  let server;
  let context;
  const stop = async () => {
    await context?.close();
    await server?.close();
    await cleanup(dir);
  };
  try {
    const dist = join(dir, "dist");
    await buildPage(dist, input);
    const fakeScript = fakeShell ? await fakeShellScript() : undefined;
    server = await serve(dist);
    context = await launch(join(dir, "profile"));
    return { dir, dist, server, context, fakeScript, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** startBrowser before the file's first test and its stop after the last; the answer is filled in by then. */
export function browserForThisFile(options) {
  const browser = {};
  before(async () => Object.assign(browser, await startBrowser(options)));
  after(async () => browser.stop?.());
  return browser;
}

// The pictures the page must look like, one PNG per screenshot, kept in the repository.
// After an intended change of the looks (or a Chromium whose drawing changed), refresh them with
//   LEXORIN_UPDATE_REFERENCES=1 npm run test:browser
// and look at every changed picture before committing it.
const referencesDir = join(uiDir, "browser-tests", "references");
const updateReferences = process.env.LEXORIN_UPDATE_REFERENCES === "1";
// Runs differ in a few hundred antialiased pixels, each by well under 5% in colour (the fonts ship
// with the page, Chromium draws without the GPU): a pixel counts as changed beyond 10%, and a
// picture fails when more than 20 pixels changed. A swapped 24 px icon changes about 80.
const PIXEL_FUZZ = "10%";
const CHANGED_PIXELS_ALLOWED = 20;

const run = promisify(execFile);

/** Changed pixels between two PNGs (ImageMagick), and a picture of where they are written to `diff`. */
async function changedPixels(expected, actual, diff) {
  try {
    const { stderr } = await run("compare", ["-metric", "AE", "-fuzz", PIXEL_FUZZ, expected, actual, diff]);
    return Number.parseFloat(stderr);
  } catch (error) {
    // Status 1: the pictures differ; anything else (sizes differ, no file) is the comparison's failure.
    if (error.code === 1) return Number.parseFloat(error.stderr);
    throw new Error(`compare ${basename(expected)}: ${error.stderr || error.message}`, { cause: error });
  }
}

/**
 * Screenshots `page` (animations at their end, no caret) and asserts that it looks like the reference
 * `name`.png within the tolerance; answers the screenshot. A failure leaves the screenshot and a
 * picture of the changed pixels in $LEXORIN_SCREENSHOT_DIR when set.
 */
export async function expectLooksLike(page, name, options = {}) {
  const shot = await page.screenshot({ animations: "disabled", caret: "hide", ...options });
  const reference = join(referencesDir, `${name}.png`);
  if (updateReferences) {
    await mkdir(referencesDir, { recursive: true });
    await writeFile(reference, shot);
    return shot;
  }
  const scratch = await mkdtemp(join(tmpdir(), "lexorin-shot-"));
  try {
    const actual = join(scratch, `${name}.png`);
    const diff = join(scratch, `${name}.diff.png`);
    await writeFile(actual, shot);
    let changed;
    try {
      await access(reference);
    } catch {
      changed = new Error(`no reference picture ${reference}`);
    }
    if (!changed) {
      try {
        changed = await changedPixels(reference, actual, diff);
      } catch (error) {
        changed = error;
      }
    }
    const allowed = CHANGED_PIXELS_ALLOWED;
    if (typeof changed === "number" && changed <= allowed) return shot;
    const artifacts = process.env.LEXORIN_SCREENSHOT_DIR;
    if (artifacts) {
      await mkdir(artifacts, { recursive: true });
      await copyFile(actual, join(artifacts, `${name}.png`));
      await copyFile(diff, join(artifacts, `${name}.diff.png`)).catch(() => {});
    }
    assert.fail(
      `${name}: ${typeof changed === "number" ? `${changed} pixels changed, ${allowed} allowed` : changed.message}` +
        `${artifacts ? ` (the screenshot and the changes are in ${artifacts})` : ""}; if the new look is` +
        " intended, refresh the references with LEXORIN_UPDATE_REFERENCES=1 npm run test:browser",
    );
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
}
