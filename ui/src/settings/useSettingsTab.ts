import { useCallback, useEffect, useState } from "react";
import { track } from "../bridge";

export type SettingsTab = "general" | "account";

/** The tab shown; Account only while signed in, falling back to General (which counts as a view). */
export function useSettingsTab(signedIn: boolean): [SettingsTab, (tab: SettingsTab) => void] {
  const [tab, setTab] = useState<SettingsTab>("general");
  const select = useCallback((next: SettingsTab) => {
    setTab(next);
    track("settings_tab_viewed", { tab: next });
  }, []);
  useEffect(() => {
    // Only a sign-out while Account is shown gets here; the fallback counts as a view.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (!signedIn && tab === "account") select("general");
  }, [signedIn, tab, select]);
  return [tab, select];
}
