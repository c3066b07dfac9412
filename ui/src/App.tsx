import { useMemo } from "react";
import { windowLabel } from "./bridge";
import { useAppearance } from "./hooks/useAppearance";
import { useLaunchEvent } from "./hooks/useLaunchEvent";
import { useUpdateCheck } from "./hooks/useUpdateCheck";
import { PanelApp } from "./panel/PanelApp";
import { SettingsApp } from "./settings/SettingsApp";

/** The page's root: one view per window, chosen by the window's label. */
export default function App() {
  const label = useMemo(() => windowLabel(), []);
  useAppearance();
  // Both act only in window "main".
  useUpdateCheck();
  useLaunchEvent();
  return label === "settings" ? <SettingsApp /> : <PanelApp />;
}
