// The page's update check: one native `check_for_updates` call at a time.
import { checkForUpdates as callCheckForUpdates } from "../bridge";

let inFlight: Promise<boolean> | null = null;

/** Joins the running check when there is one; else starts one. Settles with the native call. */
export function checkForUpdates(): Promise<boolean> {
  if (inFlight) return inFlight;
  const call = callCheckForUpdates();
  inFlight = call;
  // Cleared before any caller's own continuation runs, so that a caller may start the next check at once.
  call.then(
    () => {
      inFlight = null;
    },
    () => {
      inFlight = null;
    },
  );
  return call;
}
