import type { ReactNode } from "react";
import { isMac } from "../bridge/platform";
import { LogoMark } from "./body/LogoMark";
import { countChars, countWords } from "./body/textCounts";

interface PanelFooterProps {
  text: string;
  isStreaming: boolean;
  canCopyResult: boolean;
  canRewriteResult: boolean;
  onEscape: () => void;
  onReplace: () => void;
  onCopyClose: () => void;
  /** The keep-window flag and its toggle; the footer draws no control for them. */
  isKeeping: boolean;
  onKeepToggle: () => void;
}

const REPLACE_KEYS = isMac ? ["⌘", "E"] : ["Ctrl", "+", "E"];
const COPY_KEYS = isMac ? ["⌘", "⇧", "C"] : ["Ctrl", "+", "Shift", "+", "C"];

export function PanelFooter(props: PanelFooterProps) {
  const { text, isStreaming } = props;
  return (
    <div
      data-testid="panel-footer"
      className="rounded-b-window flex shrink-0 items-center justify-between border-t border-gray-200 bg-black/1 px-4 py-2.5 dark:border-white/10 dark:bg-black/20"
    >
      <div className="flex items-center gap-5">
        <FooterCommand keys={["ESC"]} label={isStreaming ? "Stop" : "Close"} onClick={props.onEscape} />
        {props.canRewriteResult && <FooterCommand keys={REPLACE_KEYS} label="Replace" onClick={props.onReplace} />}
        {props.canCopyResult && <FooterCommand keys={COPY_KEYS} label="Copy & Close" onClick={props.onCopyClose} />}
      </div>
      <div className="flex items-center gap-3 font-mono text-[10px] text-gray-600 opacity-60 dark:text-gray-300">
        <span data-testid="word-count">{countWords(text)} WORDS</span>
        <span className="opacity-20">|</span>
        <span data-testid="char-count">{countChars(text)} CHARS</span>
        <LogoMark />
      </div>
    </div>
  );
}

function FooterCommand({ keys, label, onClick }: { keys: string[]; label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex items-center gap-1.5 text-[10px] font-medium tracking-[0.1em] text-gray-500 uppercase hover:text-gray-800 dark:text-gray-400 dark:hover:text-gray-100"
    >
      <Keycap>{keys.join("")}</Keycap>
      <span>{label}</span>
    </button>
  );
}

function Keycap({ children }: { children: ReactNode }) {
  return (
    <kbd className="shortcut-hint rounded-sm normal-case border border-gray-200 bg-black/5 px-1.5 py-0.5 dark:border-white/10 dark:bg-white/5">
      {children}
    </kbd>
  );
}
