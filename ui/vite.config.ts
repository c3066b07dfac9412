import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The shipped font files keep a readable name in front of their content hash.
const FONT_NAMES: Record<string, string> = {
  "inter-latin-400-normal.woff2": "inter-regular",
  "inter-latin-500-normal.woff2": "inter-medium",
  "inter-latin-600-normal.woff2": "inter-semibold",
  "jetbrains-mono-latin-500-normal.woff2": "jetbrains-mono-medium",
  "material-symbols-outlined-latin-wght-normal.woff2": "material-symbols-outlined",
};

function assetFileName(names: readonly string[]): string {
  const name = names[0] ?? "";
  const font = FONT_NAMES[name.split("/").pop() ?? ""];
  if (font) return `assets/${font}-[hash][extname]`;
  if (name.endsWith(".css")) return "assets/index-[hash][extname]";
  return "assets/[name]-[hash][extname]";
}

// One page, one script, one stylesheet and the fonts, all embedded into the
// executable: no code splitting, no preload helper, no inlined assets.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: (asset) => assetFileName(asset.names),
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    // The suite runs beside the desktop tests: a loaded machine may take seconds for a file's
    // first import, which is no failure of the page.
    testTimeout: 20_000,
  },
});
