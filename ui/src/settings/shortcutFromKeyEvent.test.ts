import { spawnSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { RECORDABLE_KEYS, shortcutFromKeyEvent, type KeyDownLike } from "./shortcutFromKeyEvent";

const key = (code: string, mods: Partial<Omit<KeyDownLike, "code">> = {}): KeyDownLike => ({
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcutFromKeyEvent", () => {
  it.each<[KeyDownLike, string | null]>([
    [key("KeyE", { ctrlKey: true, shiftKey: true }), "CommandOrControl+Shift+KeyE"],
    [key("KeyK", { ctrlKey: true, altKey: true }), "CommandOrControl+Alt+KeyK"],
    [key("Space", { altKey: true }), "Alt+Space"],
    [key("KeyA", { shiftKey: true }), "Shift+KeyA"],
    [key("Digit1", { ctrlKey: true }), "CommandOrControl+Digit1"],
    [key("F5", { ctrlKey: true }), "CommandOrControl+F5"],
    [key("Comma", { altKey: true }), "Alt+Comma"],
    [key("ArrowUp", { ctrlKey: true }), "CommandOrControl+Up"],
    [key("ArrowDown", { shiftKey: true }), "Shift+Down"],
    [key("ArrowLeft", { altKey: true }), "Alt+Left"],
    [key("ArrowRight", { ctrlKey: true }), "CommandOrControl+Right"],
    // The Super key has a part of its own, between Control and Alt.
    [key("KeyJ", { metaKey: true }), "Super+KeyJ"],
    [
      key("KeyJ", { ctrlKey: true, metaKey: true, altKey: true, shiftKey: true }),
      "CommandOrControl+Super+Alt+Shift+KeyJ",
    ],
    // One-character codes become Key and Digit names.
    [key("e", { ctrlKey: true }), "CommandOrControl+KeyE"],
    [key("7", { altKey: true }), "Alt+Digit7"],
    // No modifier: nothing.
    [key("KeyE"), null],
    [key("Space"), null],
    [key("F5"), null],
    // Modifier keys alone give nothing, whatever is held with them.
    [key("ShiftLeft", { shiftKey: true }), null],
    [key("ShiftRight", { shiftKey: true, ctrlKey: true }), null],
    [key("ControlLeft", { ctrlKey: true }), null],
    [key("ControlRight", { ctrlKey: true, altKey: true }), null],
    [key("AltLeft", { altKey: true }), null],
    [key("AltRight", { altKey: true }), null],
    [key("MetaLeft", { metaKey: true }), null],
    [key("MetaRight", { metaKey: true }), null],
    [key("OSLeft", { metaKey: true }), null],
    [key("CapsLock", { shiftKey: true }), null],
    // Keys the shell could not grab record nothing.
    [key("Unidentified", { ctrlKey: true }), null],
    [key("", { ctrlKey: true }), null],
    [key("Lang1", { altKey: true }), null],
    [key("Fn", { ctrlKey: true }), null],
    [key("F25", { ctrlKey: true }), null],
  ])("%j gives %j", (event, expected) => {
    expect(shortcutFromKeyEvent(event)).toBe(expected);
  });

  // Every text the recorder can produce, for every key it emits and every set of modifiers.
  const everyShortcut = (): string[] => {
    const out = new Set<string>();
    const codes = [
      ...RECORDABLE_KEYS.map(
        (k) => ({ Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight" })[k] ?? k,
      ),
    ];
    for (const code of codes)
      for (let mask = 1; mask < 16; mask++) {
        const text = shortcutFromKeyEvent(
          key(code, { ctrlKey: !!(mask & 1), metaKey: !!(mask & 2), altKey: !!(mask & 4), shiftKey: !!(mask & 8) }),
        );
        expect(text, `${code} with modifiers ${mask}`).not.toBeNull();
        out.add(text as string);
      }
    return [...out];
  };

  it("emits every key of its table, with each set of modifiers, as a distinct text", () => {
    expect(everyShortcut()).toHaveLength(RECORDABLE_KEYS.length * 15);
  });

  const checker = process.env.LEXORIN_ACCELERATOR_CHECK;
  it.skipIf(!checker)("every text it emits parses in the shell's accelerator parser", () => {
    const texts = everyShortcut();
    const run = spawnSync(checker as string, { input: `${texts.join("\n")}\n`, encoding: "utf8" });
    expect(run.error).toBeUndefined();
    expect(run.stdout).toBe("");
    expect(run.status).toBe(0);
    expect(run.stderr).toContain(`${texts.length} read, 0 refused`);
  });
});
