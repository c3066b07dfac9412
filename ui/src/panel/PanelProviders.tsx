import type { PanelBodyProps } from "./lifecycle";
import { PanelOpenContext } from "./openContext";
import { Panel } from "./Panel";
import { AuthErrorProvider } from "./prompts/AuthErrorContext";
import { NetworkErrorProvider } from "./prompts/NetworkErrorContext";
import { TextProvider } from "./text";

/** The panel's content with the contexts it needs, created anew for each opening. */
export function PanelProviders({ selectionCtx, stage = "open", ...props }: PanelBodyProps) {
  const open = stage === "open";
  return (
    <PanelOpenContext.Provider value={open}>
      <AuthErrorProvider>
        <NetworkErrorProvider>
          <TextProvider selectionCtx={selectionCtx} open={open}>
            <Panel stage={stage} {...props} />
          </TextProvider>
        </NetworkErrorProvider>
      </AuthErrorProvider>
    </PanelOpenContext.Provider>
  );
}
