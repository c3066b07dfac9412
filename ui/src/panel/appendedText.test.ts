import { describe, expect, it } from "vitest";
import { showAppended } from "./appendedText";

describe("showAppended", () => {
  it.each([
    ["a continuation appends only its new end", "Hi", "Hi there", true],
    ["the same text leaves the view alone", "Hi", "Hi", true],
    ["a text that does not continue replaces the view", "old", "new", false],
    ["a shorter text replaces the view", "Hi there", "Hi", false],
    ["a text after an empty one fills the view", "", "Hi", false],
    ["an empty text empties the view", "Hi", "", false],
  ])("%s", (_, shown, text, keepsFirstNode) => {
    const view = document.createElement("div");
    view.textContent = shown;
    const first = view.firstChild;
    expect(showAppended(view, shown, text)).toBe(text);
    expect(view.textContent).toBe(text);
    if (keepsFirstNode) expect(view.firstChild).toBe(first);
    else expect(view.childNodes.length).toBeLessThanOrEqual(1);
  });

  it("builds a long stream from its pieces in order", () => {
    const view = document.createElement("div");
    let shown = "";
    let text = "";
    for (let i = 0; i < 200; ++i) {
      text += `${i} `;
      shown = showAppended(view, shown, text);
    }
    expect(view.textContent).toBe(text);
  });
});
