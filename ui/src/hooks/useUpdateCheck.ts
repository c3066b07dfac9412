import { useEffect } from "react";
import { holdSubscription, onEvent, track, windowLabel } from "../bridge";
import { checkForUpdates } from "./updateCheck";

const FIRST_CHECK_DELAY_MS = 5000;

function checkAndWarn(): void {
  // The result is not used: the native side installs and nothing else follows here.
  checkForUpdates().catch((error: unknown) => console.warn("Update check failed:", error));
}

/** In window "main": checks 5 s after start and on each tray request. Elsewhere it does nothing. */
export function useUpdateCheck(): void {
  useEffect(() => {
    if (windowLabel() !== "main") return;
    const timer = setTimeout(checkAndWarn, FIRST_CHECK_DELAY_MS);
    const unsubscribe = holdSubscription(
      onEvent("check-for-updates", () => {
        track("check_for_updates_clicked");
        checkAndWarn();
      }),
    );
    return () => {
      clearTimeout(timer);
      unsubscribe();
    };
  }, []);
}
