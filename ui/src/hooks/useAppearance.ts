import { useEffect } from "react";
import { getSettings, onEvent } from "../bridge";
import type { UnlistenFn } from "../shell";
import { applyAppearance, followSystemScheme } from "./applyAppearance";

export { applyAppearance } from "./applyAppearance";

/**
 * Keeps this window's theme on the app's appearance setting: the stored value
 * at mount, then every "appearance-changed"; "system" follows the OS.
 */
export function useAppearance(): void {
  useEffect(() => {
    let active = true;
    let stopFollowing: (() => void) | undefined;
    let unlisten: UnlistenFn | undefined;
    // A change that arrives before the stored value must not be undone by it.
    let changed = false;

    const apply = (mode: string) => {
      stopFollowing?.();
      stopFollowing = undefined;
      applyAppearance(mode);
      if (mode === "system") stopFollowing = followSystemScheme();
    };

    getSettings().then(
      (settings) => active && !changed && apply(settings.appearance || "system"),
      () => active && !changed && apply("system"),
    );
    onEvent("appearance-changed", (mode) => {
      changed = true;
      apply(mode);
    })
      .then((off) => {
        if (active) unlisten = off;
        else off();
      })
      .catch(() => undefined);

    return () => {
      active = false;
      stopFollowing?.();
      unlisten?.();
    };
  }, []);
}
