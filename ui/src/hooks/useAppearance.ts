import { useEffect } from "react";
import { getSettings, holdSubscription, onEvent } from "../bridge";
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
    const unlisten = holdSubscription(
      onEvent("appearance-changed", (mode) => {
        changed = true;
        apply(mode);
      }),
    );

    return () => {
      active = false;
      stopFollowing?.();
      unlisten();
    };
  }, []);
}
