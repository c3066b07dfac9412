// The page's update check: one native `check_for_updates` call at a time.
import { checkForUpdates as callCheckForUpdates } from "../bridge";
import { singleFlight } from "./singleFlight";

/** Joins the running check when there is one; else starts one. Settles with the native call. */
export const checkForUpdates: () => Promise<boolean> = singleFlight(callCheckForUpdates);
