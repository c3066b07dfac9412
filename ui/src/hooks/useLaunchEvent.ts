import { useEffect } from "react";
import { getAuthStatus, holdSubscription, onEvent, track, windowLabel } from "../bridge";

// Page-wide: app_launched goes out at most once per page life.
let launchSent = false;

/**
 * In window "main": sends app_launched when the user is first seen signed in,
 * at start-up or at the first sign-in after it. Elsewhere it does nothing.
 */
export function useLaunchEvent(): void {
  useEffect(() => {
    if (windowLabel() !== "main") return;
    let stopped = false;
    const probe = () => {
      getAuthStatus()
        .then((status) => {
          if (stopped || launchSent || !status.logged_in) return;
          launchSent = true;
          track("app_launched", { report_os: true });
        })
        .catch(() => undefined);
    };
    probe();
    const unsubscribe = holdSubscription(
      onEvent("auth-changed", () => {
        if (!launchSent) probe();
      }),
    );
    return () => {
      stopped = true;
      unsubscribe();
    };
  }, []);
}
