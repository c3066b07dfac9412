import clsx from "clsx";
import { SignInBlock, type SignInBlockProps } from "./SignInBlock";
import type { SettingsTab } from "./useSettingsTab";

interface SidebarProps extends SignInBlockProps {
  tab: SettingsTab;
  onSelect: (tab: SettingsTab) => void;
  version: string;
}

const TABS: ReadonlyArray<{ id: SettingsTab; label: string; icon: string }> = [
  { id: "general", label: "General", icon: "home_storage" },
  { id: "account", label: "Account", icon: "person" },
];

export function Sidebar({ tab, onSelect, version, ...signIn }: SidebarProps) {
  return (
    <nav className="flex w-40 shrink-0 flex-col gap-2 border-r border-slate-200/50 bg-slate-50/95 px-3 py-6 backdrop-blur-[24px] dark:border-white/5 dark:bg-zinc-950/95 dark:outline-1 dark:outline-white/8 dark:backdrop-blur-[40px]">
      <h2 className="px-3 pb-2 text-[11px] font-semibold uppercase tracking-widest text-slate-400 dark:text-zinc-500">
        Settings
      </h2>
      {TABS.map(({ id, label, icon }) => (
        <TabButton
          key={id}
          label={label}
          icon={icon}
          selected={tab === id}
          disabled={id === "account" && !signIn.signedIn}
          onClick={() => onSelect(id)}
        />
      ))}
      <SignInBlock {...signIn} />
      {!signIn.loading && version && (
        <p className="-mb-3 text-center text-[10px] text-slate-400 dark:text-zinc-600">version {version}</p>
      )}
    </nav>
  );
}

interface TabButtonProps {
  label: string;
  icon: string;
  selected: boolean;
  disabled: boolean;
  onClick: () => void;
}

function TabButton({ label, icon, selected, disabled, onClick }: TabButtonProps) {
  return (
    <button
      type="button"
      disabled={disabled}
      aria-current={selected ? "page" : undefined}
      onClick={onClick}
      className={clsx(
        "flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left text-[13px] tracking-tight transition-colors duration-150",
        selected &&
          "bg-white/50 font-semibold text-blue-600 shadow-sm dark:bg-white/10 dark:font-medium dark:text-white dark:shadow-none",
        !selected &&
          !disabled &&
          "font-normal text-slate-500 hover:bg-slate-200/30 hover:text-slate-700 dark:text-zinc-400 dark:hover:bg-white/4 dark:hover:text-zinc-200",
        disabled && "cursor-not-allowed font-normal text-slate-400 opacity-50 dark:text-zinc-500",
      )}
    >
      <span className="material-symbols-outlined text-[18px]" aria-hidden="true">
        {icon}
      </span>
      {label}
    </button>
  );
}
