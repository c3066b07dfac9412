// Builds the page into a private folder, serves it on 127.0.0.1, and drives
// Debian's Chromium with the fake native shell installed before the page's
// own script runs.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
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

/** Runs the production build into `outDir`. */
export async function buildPage(outDir) {
  await build({
    root: uiDir,
    configFile: join(uiDir, "vite.config.ts"),
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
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
