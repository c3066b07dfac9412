import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// Waits for the page to show something are bounded generously: on a loaded machine a render can
// take longer than the library's one second, and a wait ends as soon as the element is there.
configure({ asyncUtilTimeout: 5_000 });

// jsdom lays nothing out and has no ResizeObserver: one that never reports stands in for it.
if (typeof globalThis.ResizeObserver === "undefined") {
  globalThis.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}
