import type { SelectionContext } from "../../bridge";

export interface ResultFlags {
  /** A read-only selection whose text was changed: the result can only be copied. */
  canCopyResult: boolean;
  /** An editable selection whose text was changed: the result can replace it. */
  canRewriteResult: boolean;
}

/** Which hand-over a text offers against the selection it started from. */
export function resultFlags(selectionCtx: SelectionContext, text: string): ResultFlags {
  const editable = selectionCtx.editable ?? false;
  const changed = selectionCtx.text !== text;
  return { canCopyResult: !editable && changed, canRewriteResult: editable && changed };
}
