// The page's fonts, cut at build time to what the page draws with them (fontTools' pyftsubset and
// instancer, Debian's "fonttools" package). Each cut file is kept under node_modules/.cache with the
// key of its source and settings, so later builds reuse it.
//
// - Inter: every character its Latin file has, since the result editor shows the user's own text
//   in it; only the layout features that typed text needs.
// - JetBrains Mono: the key hints and shortcut labels: every character of its Latin file, without
//   the contextual code ligatures, so that a key label reads as typed.
// - Material Symbols Outlined: the page names icons through ligatures, and the action list's icons
//   are names that the service sends at run time, any icon of the font. So every icon stays,
//   reachable from the letters, digits and underscore that spell the names; the weight axis goes,
//   the icons being drawn at weight 400 only. The private-use code points go too: nothing names an
//   icon by code point.
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync, existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);

const TEXT_FEATURES = "kern,liga,calt,ccmp,locl,mark,mkmk";
const LABEL_FEATURES = "kern,ccmp,locl,mark,mkmk";
const ICON_NAME_CHARACTERS = "U+0020,U+0030-0039,U+0041-005A,U+005F,U+0061-007A";

/** The shipped name of each font, its source in node_modules, and how it is cut. */
export const FONTS = [
  {
    name: "inter-regular",
    source: "@fontsource/inter/files/inter-latin-400-normal.woff2",
    unicodes: "*",
    features: TEXT_FEATURES,
  },
  {
    name: "inter-medium",
    source: "@fontsource/inter/files/inter-latin-500-normal.woff2",
    unicodes: "*",
    features: TEXT_FEATURES,
  },
  {
    name: "inter-semibold",
    source: "@fontsource/inter/files/inter-latin-600-normal.woff2",
    unicodes: "*",
    features: TEXT_FEATURES,
  },
  {
    name: "jetbrains-mono-medium",
    source: "@fontsource/jetbrains-mono/files/jetbrains-mono-latin-500-normal.woff2",
    unicodes: "*",
    features: LABEL_FEATURES,
  },
  {
    name: "material-symbols-outlined",
    source: "@fontsource-variable/material-symbols-outlined/files/material-symbols-outlined-latin-wght-normal.woff2",
    instance: "wght=400",
    unicodes: ICON_NAME_CHARACTERS,
    features: "rlig,liga",
  },
];

const MISSING_TOOL =
  "cutting the fonts needs fontTools' pyftsubset and fonttools commands with Brotli " +
  "(Debian packages fonttools and python3-brotli; ./x deps installs them)";

async function tool(command, args) {
  try {
    await run(command, args, { maxBuffer: 16 * 1024 * 1024 });
  } catch (error) {
    const cause = /** @type {{ code?: unknown, stderr?: string }} */ (error);
    if (cause.code === "ENOENT") throw new Error(MISSING_TOOL, { cause: error });
    throw new Error(`${command} failed: ${cause.stderr ?? String(error)}`, { cause: error });
  }
}

async function cut(font, source, target) {
  const scratch = `${target}.${process.pid}.tmp`;
  let input = source;
  if (font.instance) {
    input = `${scratch}.ttf`;
    await tool("fonttools", ["varLib.instancer", source, font.instance, "-q", "-o", input]);
  }
  await tool("pyftsubset", [
    input,
    `--unicodes=${font.unicodes}`,
    `--layout-features=${font.features}`,
    "--flavor=woff2",
    `--output-file=${scratch}`,
  ]);
  if (input !== source) rmSync(input, { force: true });
  renameSync(scratch, target);
}

/** Cuts every font that has no up-to-date cut file in `out`; returns the folder. */
export async function subsetFonts(root, out) {
  mkdirSync(out, { recursive: true });
  await Promise.all(
    FONTS.map(async (font) => {
      const source = path.join(root, "node_modules", font.source);
      const key = createHash("sha256").update(readFileSync(source)).update(JSON.stringify(font)).digest("hex");
      const target = path.join(out, `${font.name}.woff2`);
      const stamp = path.join(out, `${font.name}.key`);
      if (existsSync(target) && existsSync(stamp) && readFileSync(stamp, "utf8") === key) return;
      await cut(font, source, target);
      writeFileSync(stamp, key);
    }),
  );
  return out;
}

/**
 * The Vite plugin: `@subset-fonts/<name>.woff2` in a stylesheet is the cut file. Not under the
 * test runner, which draws nothing and loads no stylesheet's fonts.
 * @returns {import("vite").Plugin}
 */
export function subsetFontsPlugin() {
  const root = fileURLToPath(new URL("..", import.meta.url));
  const out = path.join(root, "node_modules", ".cache", "lexorin-fonts");
  return {
    name: "lexorin-subset-fonts",
    apply: () => !process.env.VITEST,
    config: () => ({ resolve: { alias: [{ find: /^@subset-fonts\//, replacement: `${out}/` }] } }),
    buildStart: async () => {
      await subsetFonts(root, out);
    },
  };
}
