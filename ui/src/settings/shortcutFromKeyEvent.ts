// The recorder's key-down to accelerator text, in the native shortcut format:
// modifiers first, then one key name, joined by "+".

/** The key part of the event, as far as the modifier state goes. */
export interface KeyDownLike {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// Pressed alone they make no shortcut. "OSLeft"/"OSRight" are the Super keys' older codes.
const MODIFIER_CODES = new Set([
  "MetaLeft",
  "MetaRight",
  "OSLeft",
  "OSRight",
  "ControlLeft",
  "ControlRight",
  "AltLeft",
  "AltRight",
  "ShiftLeft",
  "ShiftRight",
  "CapsLock",
]);

const ARROWS: Record<string, string> = { ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right" };

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

/**
 * Every key name the recorder emits; each is one the shell's accelerator parser
 * knows. A key outside it (an unnamed or vendor key) records nothing, so no
 * recorded shortcut is one the shell cannot grab.
 */
export const RECORDABLE_KEYS: readonly string[] = [
  ...range(65, 90).map((c) => `Key${String.fromCharCode(c)}`),
  ...range(0, 9).map((d) => `Digit${d}`),
  ...range(0, 9).map((d) => `Numpad${d}`),
  ...range(1, 24).map((n) => `F${n}`),
  "Up",
  "Down",
  "Left",
  "Right",
  "Space",
  "Enter",
  "Tab",
  "Backspace",
  "Escape",
  "Delete",
  "Insert",
  "Home",
  "End",
  "PageUp",
  "PageDown",
  "Comma",
  "Period",
  "Slash",
  "Semicolon",
  "Quote",
  "BracketLeft",
  "BracketRight",
  "Backslash",
  "Backquote",
  "Minus",
  "Equal",
  "IntlBackslash",
  "NumpadAdd",
  "NumpadSubtract",
  "NumpadMultiply",
  "NumpadDivide",
  "NumpadDecimal",
  "NumpadEnter",
  "NumpadEqual",
  "PrintScreen",
  "ScrollLock",
  "Pause",
  "ContextMenu",
  "AudioVolumeUp",
  "AudioVolumeDown",
  "AudioVolumeMute",
  "MediaPlayPause",
  "MediaStop",
  "MediaTrackNext",
  "MediaTrackPrevious",
];

const RECORDABLE = new Set(RECORDABLE_KEYS);

function keyName(code: string): string {
  if (ARROWS[code]) return ARROWS[code];
  if (code.length === 1) {
    if (/[a-z]/i.test(code)) return `Key${code.toUpperCase()}`;
    if (/[0-9]/.test(code)) return `Digit${code}`;
  }
  return code;
}

/**
 * The accelerator of a key-down, or null. Control plays the part of Command
 * here ("CommandOrControl"); the Super key gives "Super". At least one
 * modifier is needed, Shift alone included.
 */
export function shortcutFromKeyEvent(event: KeyDownLike): string | null {
  if (MODIFIER_CODES.has(event.code)) return null;
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("CommandOrControl");
  if (event.metaKey) parts.push("Super");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  if (parts.length === 0) return null;
  const key = keyName(event.code);
  if (!RECORDABLE.has(key)) return null;
  return [...parts, key].join("+");
}
