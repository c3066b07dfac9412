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
    if (!signedIn && tab === "account") select("general");
  }, [signedIn, tab, select]);
  return [tab, select];
}
