import clsx from "clsx";
import type { RefObject, WheelEvent } from "react";
import type { ActionItem } from "./actionCache";
import { shortcutHint } from "./shortcutHint";

interface ToolbarProps {
  actions: readonly ActionItem[];
  flashId: string | null;
  isStreaming: boolean;
  activeActionId: string | null;
  loading: boolean;
  overflowOpen: boolean;
  rowRef: RefObject<HTMLDivElement | null>;
  onRun: (id: string) => void;
  onToggle: () => void;
}

const toggleIcon = (loading: boolean, open: boolean) =>
  loading ? "progress_activity" : open ? "expand_less" : "expand_more";

export function Toolbar(props: ToolbarProps) {
  const { actions, flashId, isStreaming, activeActionId, loading, overflowOpen, rowRef } = props;

  // A plain mouse wheel moves the row sideways.
  const onWheel = (event: WheelEvent<HTMLDivElement>) => {
    const row = rowRef.current;
    if (row && Math.abs(event.deltaY) > Math.abs(event.deltaX)) row.scrollLeft += event.deltaY;
  };

  return (
    <div
      data-testid="toolbar"
      onWheel={onWheel}
      className="flex shrink-0 items-center gap-2 border-t border-gray-200 bg-black/5 p-2 dark:border-white/10 dark:bg-white/2"
    >
      {/* A scrolling row clips whatever leaves its box: 4 px of room on every side (taken back by the
          margins) keep a focused button's ring whole. */}
      <div ref={rowRef} className="scrollbar-hide -m-1 flex min-w-0 flex-1 flex-nowrap gap-1 overflow-x-auto p-1">
        {actions.map((action, index) => {
          const highlighted = action.id === flashId || (isStreaming && action.id === activeActionId);
          return (
            <button
              key={action.id}
              type="button"
              data-action-id={action.id}
              disabled={isStreaming}
              onClick={() => props.onRun(action.id)}
              className={clsx(
                "toolbar-btn flex shrink-0 items-center gap-1.5 rounded-md px-3 py-1.5 whitespace-nowrap",
                highlighted ? "bg-black/10 text-text-primary dark:bg-white/12" : "text-gray-600 dark:text-gray-400",
                isStreaming && "opacity-40",
              )}
            >
              <span aria-hidden="true" className="material-symbols-outlined opacity-80" style={{ fontSize: 18 }}>
                {action.icon}
              </span>
              <span className="text-[13px] font-medium">{action.label}</span>
              <span className="shortcut-hint text-[10px] opacity-40">{shortcutHint(index + 1)}</span>
            </button>
          );
        })}
      </div>
      <button
        type="button"
        aria-label="More actions"
        aria-expanded={overflowOpen}
        data-testid="overflow-toggle"
        disabled={loading || isStreaming}
        onClick={props.onToggle}
        className="toolbar-btn flex h-7 w-7 shrink-0 items-center justify-center rounded-md border border-gray-200 text-gray-600 disabled:opacity-40 dark:border-white/10 dark:text-gray-400"
      >
        <span
          aria-hidden="true"
          className={clsx("material-symbols-outlined", loading && "animate-spin")}
          style={{ fontSize: loading ? 16 : 18 }}
        >
          {toggleIcon(loading, overflowOpen)}
        </span>
      </button>
    </div>
  );
}
