import { useEffect } from "react";
import { isMac } from "../bridge";
import type { PanelBodyProps } from "./lifecycle";
import { ResultEditor } from "./ResultEditor";
import { TextProvider, useTextContext } from "./text";

/** Mirrors the model's text into the root's cell and binds the few keys this body knows. */
function EditorOnlyContent({ onDismiss, currentTextRef }: PanelBodyProps) {
  const { text, undo, redo } = useTextContext();

  useEffect(() => {
    currentTextRef.current = text;
  }, [text, currentTextRef]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const mod = isMac ? event.metaKey : event.ctrlKey;
      if (event.code === "Escape" && !mod) {
        void onDismiss("escape");
      } else if (event.code === "KeyZ" && mod) {
        event.preventDefault();
        if (event.shiftKey) redo();
        else undo();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onDismiss, undo, redo]);

  return (
    <div className="flex h-full flex-col p-5 animate-panel-enter">
      <div className="glass-container rounded-window flex min-h-0 flex-1 flex-col overflow-visible">
        <ResultEditor isStreaming={false} />
      </div>
    </div>
  );
}

/** The panel's content while it has nothing but the result editor. */
export function EditorOnlyBody(props: PanelBodyProps) {
  return (
    <TextProvider selectionCtx={props.selectionCtx}>
      <EditorOnlyContent {...props} />
    </TextProvider>
  );
}
