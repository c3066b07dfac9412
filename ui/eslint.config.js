// The front end's lint: TypeScript's recommended rules and the rules of hooks,
// with no warning let through (`npm run lint`).
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["dist/", "dist-*/", "node_modules/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  { files: ["src/**/*.{ts,tsx}"], languageOptions: { globals: globals.browser } },
  // `const { dropped, ...rest } = value` is how a key is left out of a copy.
  { rules: { "@typescript-eslint/no-unused-vars": ["error", { ignoreRestSiblings: true }] } },
  { files: ["*.{js,ts}", "build-tools/**"], languageOptions: { globals: globals.node } },
  // Node drives the browser there; the functions handed to the page run in it.
  { files: ["browser-tests/**"], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
);
