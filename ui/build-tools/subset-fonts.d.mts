import type { Plugin } from "vite";

export function subsetFontsPlugin(): Plugin;
