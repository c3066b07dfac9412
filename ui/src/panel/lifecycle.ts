// What the panel window's root hands to the panel's content at each opening.
import type { RefObject } from "react";
import type { SelectionContext } from "../bridge";

export type CloseMethod = "blur" | "escape" | "copy_close" | "replace";
export type Outcome = "dismissed" | "action_completed" | "error" | "cancelled";

/**
 * Where the content stands. Each content is built while the panel is closed and waits, drawing
 * nothing ("ready"), for the opening it will show; only the start-up's warm-up draws it before
 * then ("warming"). Once "open", it shows that opening's text, asks the service for its actions
 * and acts on the keys; the closing discards it.
 */
export type PanelStage = "ready" | "warming" | "open";

export interface PanelBodyProps {
  /** The opening's context; the text of the one current when the content opens is its text. */
  selectionCtx: SelectionContext;
  /** "open" when not given. */
  stage?: PanelStage;
  /** Whether the panel plays its entry animation as it opens (only a composited screen shows it). */
  animateEntry?: boolean;
  /** Closes the panel; "escape" when no method is given. */
  onDismiss: (closeMethod?: CloseMethod) => Promise<void>;
  onKeepToggle: () => void;
  isKeeping: boolean;
  /** Records how the opening ended; the last report wins. */
  onOutcome: (outcome: Outcome, actionId: string | null) => void;
  /** Receives every change of the panel's text. */
  currentTextRef: RefObject<string>;
}
