import { useEffect } from "react";
import { track } from "../bridge";
import { AccountSettings } from "./AccountSettings";
import { GeneralSettings } from "./GeneralSettings";
import { Sidebar } from "./Sidebar";
import { useAppVersion } from "./useAppVersion";
import { useAuthStatus } from "./useAuthStatus";
import { useSettingsTab } from "./useSettingsTab";
import { useSignIn } from "./useSignIn";

/** The settings window: sidebar with tabs and sign-in status, and the selected tab's pane. */
export function SettingsApp() {
  // Mount order: the opening is counted, then the version and the status are asked.
  useEffect(() => track("settings_opened"), []);
  const version = useAppVersion();
  const { status, loading, refresh } = useAuthStatus();
  const signedIn = status?.logged_in === true;
  const [tab, selectTab] = useSettingsTab(signedIn);
  const { error, signIn, signOut } = useSignIn(refresh);

  return (
    <div className="flex h-screen w-screen select-none flex-row overflow-hidden bg-[#f5f7f9] text-[#2c2f31] dark:bg-[#09090b] dark:text-white">
      <Sidebar
        tab={tab}
        onSelect={selectTab}
        signedIn={signedIn}
        email={status?.email ?? null}
        loading={loading}
        error={error}
        version={version}
        onSignIn={signIn}
        onSignOut={signOut}
      />
      <main className="settings-scrollbar flex-1 overflow-y-auto bg-linear-to-br from-[#f0f7ff] to-white p-8 dark:bg-[radial-gradient(circle,#1e1e20_0%,#09090b_100%)]">
        {tab === "general" ? (
          <GeneralSettings />
        ) : (
          <AccountSettings isLoggedIn={signedIn} email={status?.email ?? null} onLogout={signOut} />
        )}
      </main>
    </div>
  );
}
