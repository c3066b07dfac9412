import clsx from "clsx";
import type { ReactNode } from "react";

interface PromptViewProps {
  icon: string;
  iconSize: number;
  heading: string;
  text: string;
  button: ReactNode;
  busy: boolean;
  onClick: () => void;
  testId: string;
}

/** The full-panel prompt: a circled icon, a heading, a text and one pill button. */
export function PromptView({ icon, iconSize, heading, text, button, busy, onClick, testId }: PromptViewProps) {
  return (
    <div
      data-testid={testId}
      className="rounded-window flex h-full w-full flex-col items-center justify-center bg-white px-6 py-8 text-center dark:bg-[rgb(22,22,24)]"
    >
      <div className="mb-4 flex h-12 w-12 items-center justify-center rounded-full border border-accent-blue/20 bg-accent-blue/10 dark:border-accent-blue/25 dark:bg-accent-blue/12">
        <span
          aria-hidden="true"
          className="material-symbols-outlined cursor-default text-accent-blue select-none"
          style={{ fontSize: iconSize }}
        >
          {icon}
        </span>
      </div>
      <h2 className="mb-2 text-[18px] font-bold tracking-tight text-gray-900 dark:text-white">{heading}</h2>
      <p className="mb-6 max-w-[280px] text-[13px] leading-relaxed text-gray-600 dark:text-gray-300">{text}</p>
      <button
        type="button"
        onClick={onClick}
        disabled={busy}
        className={clsx(
          "flex h-9 items-center gap-2 rounded-full border border-gray-300 bg-white px-4 text-[12px] font-medium shadow-sm transition",
          "hover:bg-gray-50 active:scale-[0.98] disabled:cursor-not-allowed disabled:opacity-70",
          "dark:border-white/10 dark:bg-white/5 dark:text-white dark:hover:bg-white/10",
        )}
      >
        {button}
      </button>
    </div>
  );
}
