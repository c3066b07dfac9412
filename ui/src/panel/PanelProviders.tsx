import type { PanelBodyProps } from "./lifecycle";
import { Panel } from "./Panel";
import { AuthErrorProvider } from "./prompts/AuthErrorContext";
import { NetworkErrorProvider } from "./prompts/NetworkErrorContext";
import { TextProvider } from "./text";

/** The panel's content with the contexts it needs, created anew at each opening. */
export function PanelProviders({ selectionCtx, ...props }: PanelBodyProps) {
  return (
    <AuthErrorProvider>
      <NetworkErrorProvider>
        <TextProvider selectionCtx={selectionCtx}>
          <Panel {...props} />
        </TextProvider>
      </NetworkErrorProvider>
    </AuthErrorProvider>
  );
}
