import { useEffect, useState } from "react";
import { getShortcutState, type ShortcutState } from "../bridge";

/**
 * Where the shortcut in force cannot work as the keycaps suggest: refused by
 * the system, or deaf to Wayland applications. Asked again whenever the saved
 * shortcut changes; nothing is shown while the answer is unknown.
 */
export function ShortcutStateNote({ saved }: { saved: string }) {
  const [state, setState] = useState<ShortcutState | null>(null);

  useEffect(() => {
    let active = true;
    getShortcutState().then(
      (answer) => {
        if (active) setState(answer);
      },
      () => undefined,
    );
    return () => {
      active = false;
    };
  }, [saved]);

  const note = !state
    ? null
    : !state.registered
      ? "Not active: the system refused this shortcut, so no key combination opens Lexorin. Record another one; the tray menu's Open Lexorin still works."
      : state.x11_only
        ? "In this Wayland session the shortcut works only while an X11 application has the focus. The tray menu's Open Lexorin works everywhere."
        : null;
  if (!note) return null;
  return (
    <p data-testid="shortcut-state" className="mt-2 text-xs text-amber-700 dark:text-amber-400">
      {note}
    </p>
  );
}
