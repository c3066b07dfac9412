import clsx from "clsx";
import { useLayoutEffect, useRef } from "react";
import { ActionBar, type ActionBarHandle } from "./ActionBar";
import { usePanelKeys } from "./body/usePanelKeys";
import { usePanelRun } from "./body/usePanelRun";
import type { PanelBodyProps } from "./lifecycle";
import { PanelFooter } from "./PanelFooter";
import { ErrorBanner } from "./prompts/ErrorBanner";
import { NetworkErrorView } from "./prompts/NetworkErrorView";
import { SignInView } from "./prompts/SignInView";
import { useAuthError } from "./prompts/AuthErrorContext";
import { useNetworkError } from "./prompts/NetworkErrorContext";
import { ResizeHandles } from "./ResizeHandles";
import { ResultEditor, type ResultEditorHandle } from "./ResultEditor";
import { resultFlags, useTextContext } from "./text";
import { useWindowDrag } from "./useWindowDrag";
import { useWindowResize } from "./useWindowResize";

export type PanelProps = Omit<PanelBodyProps, "selectionCtx">;

/** The panel's content: editor, action bar and footer, with the prompts over them. */
export function Panel({
  stage = "open",
  animateEntry = true,
  onDismiss,
  onOutcome,
  currentTextRef,
  isKeeping,
  onKeepToggle,
}: PanelProps) {
  const model = useTextContext();
  const network = useNetworkError();
  const auth = useAuthError();
  const run = usePanelRun({ onDismiss, onOutcome, isKeeping });
  const editor = useRef<ResultEditorHandle>(null);
  const actionBar = useRef<ActionBarHandle>(null);
  const { onDragStart, isDragging } = useWindowDrag();
  const { onResizeStart } = useWindowResize();
  const root = useRef<HTMLDivElement>(null);

  usePanelKeys({
    open: stage === "open",
    run,
    settledFlags: () => resultFlags(model.selectionCtx, model.flushPendingText()),
    networkErrorShown: network.error !== null,
    selectAll: () => editor.current?.selectAll(),
    undo: () => model.undo(false),
    redo: model.redo,
    actionBar,
  });

  useLayoutEffect(() => {
    currentTextRef.current = model.text;
  }, [model.text, currentTextRef]);

  // Laid out while it waits, so that the opening lays out only its text.
  useLayoutEffect(() => {
    if (stage === "ready") void root.current?.offsetHeight;
  }, [stage]);

  return (
    <div
      ref={root}
      data-testid="panel"
      data-stage={stage}
      className={clsx("flex h-full flex-col p-5", stage === "open" && animateEntry && "animate-panel-enter")}
      // A closed panel draws nothing.
      style={stage === "ready" ? { visibility: "hidden" } : undefined}
    >
      <div className="glass-container rounded-window relative flex min-h-0 flex-1 flex-col overflow-visible">
        <div
          data-testid="drag-strip"
          onMouseDown={onDragStart}
          className="absolute inset-x-0 top-0 z-20 h-1"
          style={{ cursor: isDragging ? "grabbing" : "grab" }}
        />
        <ResizeHandles onResizeStart={onResizeStart} />
        {network.error && (
          <div className="absolute inset-0 z-40">
            <NetworkErrorView title={network.error.title} message={network.error.message} onRetry={network.retry} />
          </div>
        )}
        {auth.isVisible && (
          <div className="absolute inset-0 z-50">
            <SignInView onSignIn={auth.onSignIn} />
          </div>
        )}
        <ErrorBanner error={run.bannerError} onClose={run.clearBanner} />
        {/* The editor gives up height to an open action list, down to 60 px. */}
        <div className="flex min-h-[60px] flex-1 flex-col">
          <ResultEditor ref={editor} isStreaming={run.streaming} />
        </div>
        <ActionBar
          ref={actionBar}
          onAction={run.run}
          isStreaming={run.streaming}
          activeActionId={run.streaming ? run.actionId : null}
        />
        <PanelFooter
          text={model.text}
          isStreaming={run.streaming}
          canCopyResult={model.canCopyResult}
          canRewriteResult={model.canRewriteResult}
          onEscape={run.escape}
          onReplace={() => void run.replace()}
          onCopyClose={run.copyClose}
          isKeeping={isKeeping}
          onKeepToggle={onKeepToggle}
        />
      </div>
    </div>
  );
}
