// What the panel window's root hands to the panel's content at each opening.
import type { RefObject } from "react";
import type { SelectionContext } from "../bridge";

export type CloseMethod = "blur" | "escape" | "copy_close" | "replace";
export type Outcome = "dismissed" | "action_completed" | "error" | "cancelled";

export interface PanelBodyProps {
  selectionCtx: SelectionContext;
  /** Closes the panel; "escape" when no method is given. */
  onDismiss: (closeMethod?: CloseMethod) => Promise<void>;
  onKeepToggle: () => void;
  isKeeping: boolean;
  /** Records how the opening ended; the last report wins. */
  onOutcome: (outcome: Outcome, actionId: string | null) => void;
  /** Receives every change of the panel's text. */
  currentTextRef: RefObject<string>;
}
