import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { subsetFontsPlugin } from "./build-tools/subset-fonts.mjs";

// The stylesheet is the page's index; the fonts keep their readable names in front of their hash.
function assetFileName(names: readonly string[]): string {
  const name = names[0] ?? "";
  if (name.endsWith(".css")) return "assets/index-[hash][extname]";
  return "assets/[name]-[hash][extname]";
}

// One page, one script, one stylesheet and the fonts, all embedded into the
// executable: no code splitting, no preload helper, no inlined assets.
export default defineConfig({
  plugins: [react(), tailwindcss(), subsetFontsPlugin()],
  // The development server (`./x dev`): a development build of Lexorin loads its pages from exactly
  // this origin, so it never moves to another port.
  server: {
    host: "127.0.0.1",
    port: 5173,
    strictPort: true,
  },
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
