interface AccountSettingsProps {
  isLoggedIn: boolean;
  email: string | null;
  onLogout: () => void;
}

/** The signed-in identity and the Log Out button; nothing while signed out. */
export function AccountSettings({ isLoggedIn, email, onLogout }: AccountSettingsProps) {
  if (!isLoggedIn) return null;
  return (
    <div className="flex flex-col gap-8">
      <h1 className="text-xl font-bold tracking-tight text-[#2c2f31] dark:text-white">Account Settings</h1>
      <div>
        <div className="flex items-center justify-between">
          <div>
            <p className="mb-1 text-[11px] font-semibold uppercase tracking-widest text-slate-500 dark:text-zinc-500">
              Email Address
            </p>
            <p className="text-[15px] font-medium text-[#2c2f31] dark:text-white">{email ?? "Signed in"}</p>
          </div>
          <button
            type="button"
            onClick={onLogout}
            className="flex items-center gap-2 rounded-full px-4 py-1.5 text-red-500 transition-transform hover:bg-red-500/10 active:scale-95"
          >
            <span className="material-symbols-outlined text-[16px]" aria-hidden="true">
              logout
            </span>
            <span className="text-xs font-semibold uppercase tracking-wide">Log Out</span>
          </button>
        </div>
        <div className="mt-3 h-px bg-linear-to-r from-slate-200 to-transparent dark:from-white/10" />
      </div>
    </div>
  );
}
