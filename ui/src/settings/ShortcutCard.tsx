import clsx from "clsx";
import { shortcutParts } from "../bridge";
import type { ShortcutRecorder } from "./useShortcutRecorder";

const BUTTON = "rounded-lg px-3 py-1.5 text-xs font-medium";
const PLAIN =
  "border border-slate-200 bg-slate-100 hover:bg-slate-200 dark:border-white/10 dark:bg-white/5 dark:hover:bg-white/10";

function KeyboardIcon() {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      aria-hidden="true"
    >
      <rect x="1.25" y="3.25" width="13.5" height="9.5" rx="2" />
      <path d="M4.5 6.25h.01M7 6.25h.01M9.5 6.25h.01M12 6.25h.01M5 9.75h6" strokeLinecap="round" />
    </svg>
  );
}

function Keycaps({ accelerator }: { accelerator: string }) {
  const parts = shortcutParts(accelerator);
  return (
    <>
      {parts.map((part, i) => (
        <span key={`${i}-${part}`} className="flex items-center gap-1.5">
          {i > 0 && <span className="text-[10px] text-slate-300 dark:text-zinc-600">+</span>}
          <kbd className="rounded border border-slate-200 bg-slate-100 px-2 py-0.5 font-mono text-[10px] uppercase text-slate-700 dark:border-white/10 dark:bg-white/8 dark:text-zinc-300">
            {part}
          </kbd>
        </span>
      ))}
    </>
  );
}

/** The Activation Hotkey card: the shortcut in force (or the one recorded) and the recorder's buttons. */
export function ShortcutCard({ recorder }: { recorder: ShortcutRecorder }) {
  const { state, pending, saved, saving, start, cancel, save } = recorder;
  return (
    <div className="flex items-center justify-between rounded-xl border border-slate-200/30 bg-white p-4 shadow-sm dark:border-white/5 dark:bg-[rgba(24,24,27,0.75)] dark:backdrop-blur-[32px]">
      <div className="flex items-center gap-5">
        <div className="rounded-lg border border-slate-200 bg-blue-50 p-2 text-blue-600 dark:border-white/10 dark:bg-white/3 dark:text-zinc-400">
          <KeyboardIcon />
        </div>
        <div>
          <p className="text-[13px] font-medium text-[#2c2f31] dark:text-white">Activation Hotkey</p>
          <div className="mt-1.5 flex min-h-[18px] items-center gap-1.5" data-testid="shortcut-keys">
            {state === "recording" ? (
              <span className="text-xs text-blue-600 dark:text-blue-400">Press a key combination…</span>
            ) : (
              <Keycaps accelerator={pending ?? saved} />
            )}
          </div>
        </div>
      </div>
      <div className="flex gap-2">
        {state === "idle" && (
          <button type="button" onClick={start} className={clsx(BUTTON, PLAIN, "text-slate-700 dark:text-white")}>
            Record New
          </button>
        )}
        {state === "pending" && (
          <button
            type="button"
            onClick={() => void save()}
            disabled={saving}
            className={clsx(
              BUTTON,
              "bg-blue-600 text-white hover:bg-blue-700 disabled:opacity-50 dark:bg-accent-blue dark:hover:bg-blue-500",
            )}
          >
            {saving ? "Saving…" : "Save"}
          </button>
        )}
        {state !== "idle" && (
          <button type="button" onClick={cancel} className={clsx(BUTTON, PLAIN, "text-slate-500 dark:text-zinc-400")}>
            Cancel
          </button>
        )}
      </div>
    </div>
  );
}
