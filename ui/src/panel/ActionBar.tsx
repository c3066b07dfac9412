import { useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { track } from "../bridge/analytics";
import type { ActionItem } from "./actionbar/actionCache";
import { firstHiddenOfTrailingRun } from "./actionbar/hiddenButtons";
import { OverflowList } from "./actionbar/OverflowList";
import { Toolbar } from "./actionbar/Toolbar";
import { useActionList } from "./actionbar/useActionList";
import { useKeyboardRun } from "./actionbar/useKeyboardRun";

export interface ActionRunDetails {
  inputMethod: "mouse" | "keyboard";
  /** 1-based position of the action in the bar's current order. */
  position: number;
  fromOverflow: boolean;
}

export interface ActionBarHandle {
  /** Mod+1 to Mod+9; the panel passes every key it does not handle itself. */
  handleKeyDown: (event: KeyboardEvent) => void;
}

interface ActionBarProps {
  onAction: (actionId: string, details: ActionRunDetails) => void;
  isStreaming?: boolean;
  activeActionId?: string | null;
  ref?: Ref<ActionBarHandle>;
}

const REVEAL_DELAY_MS = 250;

export function ActionBar({ onAction, isStreaming = false, activeActionId = null, ref }: ActionBarProps) {
  const { actions, loading, reorder } = useActionList();
  const [overflowOpen, setOverflowOpen] = useState(false);
  const rowRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const revealTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const run = (id: string, inputMethod: ActionRunDetails["inputMethod"], fromOverflow: boolean) => {
    if (isStreaming) return;
    const index = actions.findIndex((a) => a.id === id);
    if (index < 0) return;
    onAction(id, { inputMethod, position: index + 1, fromOverflow });
  };

  const { flashId, handleKeyDown } = useKeyboardRun(actions, isStreaming, (id) => run(id, "keyboard", false));
  useImperativeHandle(ref, () => ({ handleKeyDown }), [handleKeyDown]);

  useEffect(
    () => () => {
      if (revealTimer.current !== null) clearTimeout(revealTimer.current);
    },
    [],
  );

  // On opening, bring the first of the buttons cut off at the row's end to
  // the top of the list.
  const revealHidden = () => {
    const row = rowRef.current;
    if (!row) return;
    const buttons = Array.from(row.querySelectorAll<HTMLElement>("[data-action-id]"));
    const index = firstHiddenOfTrailingRun(row, buttons);
    if (index === null) return;
    const id = buttons[index].dataset.actionId;
    if (revealTimer.current !== null) clearTimeout(revealTimer.current);
    revealTimer.current = setTimeout(() => {
      revealTimer.current = null;
      const list = listRef.current;
      const target = Array.from(list?.querySelectorAll<HTMLElement>("li[data-action-id]") ?? []).find(
        (el) => el.dataset.actionId === id,
      );
      if (list && target) list.scrollTo({ top: target.offsetTop, behavior: "smooth" });
    }, REVEAL_DELAY_MS);
  };

  const toggle = () => {
    const opening = !overflowOpen;
    setOverflowOpen(opening);
    if (!opening) return;
    track("toolbar_more_toggled", { state: "open" });
    revealHidden();
  };

  const onReorder = (list: ActionItem[]) => {
    reorder(list);
    track("actions_reordered", {
      first_action: list[0]?.id ?? null,
      second_action: list[1]?.id ?? null,
      third_action: list[2]?.id ?? null,
    });
  };

  return (
    <div data-testid="action-bar" className="flex min-h-0 shrink flex-col">
      <Toolbar
        actions={actions}
        flashId={flashId}
        isStreaming={isStreaming}
        activeActionId={activeActionId}
        loading={loading}
        overflowOpen={overflowOpen}
        rowRef={rowRef}
        onRun={(id) => run(id, "mouse", false)}
        onToggle={toggle}
      />
      <OverflowList
        actions={actions}
        open={overflowOpen}
        flashId={flashId}
        isStreaming={isStreaming}
        activeActionId={activeActionId}
        listRef={listRef}
        onRun={(id) => {
          run(id, "mouse", true);
          setOverflowOpen(false);
        }}
        onReorder={onReorder}
      />
    </div>
  );
}
