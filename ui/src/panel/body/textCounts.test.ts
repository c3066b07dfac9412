import { countChars, countWords } from "./textCounts";
import { newRequestId } from "./requestId";

describe("footer counts", () => {
  it.each([
    ["", 0, 0],
    [" \n\t ", 0, 4],
    ["a  b\nc", 3, 6],
    ["  one  ", 1, 7],
    ["non\u00a0breaking\u2003em", 3, 15],
    ["😀 x", 2, 4],
  ])("%j: %i words, %i characters", (text, words, chars) => {
    expect(countWords(text)).toBe(words);
    expect(countChars(text)).toBe(chars);
  });

  it("separates words at every code unit the pattern \\s matches, and at no other", () => {
    const wrong: string[] = [];
    for (let code = 0; code <= 0xffff; code++) {
      const unit = String.fromCharCode(code);
      if (countWords(`a${unit}b`) !== (/\s/.test(unit) ? 2 : 1)) wrong.push(code.toString(16));
    }
    expect(wrong).toEqual([]);
  });
});

describe("request ids", () => {
  it.each([
    ["randomUUID", true],
    ["getRandomValues", false],
  ])("are version-4 UUIDs through %s", (_name, hasRandomUuid) => {
    const original = crypto.randomUUID;
    if (!hasRandomUuid) Object.defineProperty(crypto, "randomUUID", { value: undefined, configurable: true });
    try {
      const ids = new Set(Array.from({ length: 20 }, () => newRequestId()));
      expect(ids.size).toBe(20);
      for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    } finally {
      Object.defineProperty(crypto, "randomUUID", { value: original, configurable: true });
    }
  });
});
