import { useRef } from "react";
import { useOverflows } from "./useOverflows";

interface ErrorBannerProps {
  error: string | null;
  onClose: () => void;
}

/**
 * The inline notice of a failed action; nothing is drawn without a text. A long
 * text (a service's whole error page) shows its first lines and scrolls, so the
 * action bar and the footer below the banner stay in reach.
 */
export function ErrorBanner({ error, onClose }: ErrorBannerProps) {
  if (!error) return null;
  return (
    <div role="alert" className="animate-panel-enter absolute top-4 right-4 left-4 z-50">
      <div className="rounded-xl border border-orange-500/20 bg-orange-50 p-4 shadow-lg backdrop-blur-[24px] dark:bg-orange-950/90">
        <div className="flex items-center gap-3">
          <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full border border-orange-500/40 bg-orange-500 dark:bg-orange-600/30">
            <span
              aria-hidden="true"
              className="material-symbols-outlined text-white dark:text-orange-400"
              style={{ fontSize: 16 }}
            >
              info
            </span>
          </div>
          <BannerText text={error} />
          <button
            type="button"
            aria-label="Close error message"
            onClick={onClose}
            className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-orange-600 hover:bg-orange-500/10 dark:text-orange-400"
          >
            <span aria-hidden="true" className="material-symbols-outlined" style={{ fontSize: 14 }}>
              close
            </span>
          </button>
        </div>
      </div>
    </div>
  );
}

/** At most four lines high; the rest scrolls, by wheel or, once focused, by keyboard. */
function BannerText({ text }: { text: string }) {
  const box = useRef<HTMLDivElement>(null);
  const scrolls = useOverflows(box);
  return (
    <div
      ref={box}
      data-testid="error-banner-text"
      tabIndex={scrolls ? 0 : undefined}
      className="max-h-[5.25rem] min-w-0 flex-1 overflow-y-auto"
    >
      <h3 className="text-[14px] leading-[1.3125rem] font-medium break-words text-orange-600 dark:text-orange-400">
        {text}
      </h3>
    </div>
  );
}
