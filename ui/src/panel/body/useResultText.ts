import { useEffect, useState } from "react";
import { useTextContext } from "../text";
import { frameText, type FrameText } from "./frameText";

/**
 * The run's result on its way into the text model: once per frame, however
 * fast pieces come. A result still waiting when the panel closes is dropped.
 */
export function useResultText(): FrameText {
  const { applyTextWithoutHistory } = useTextContext();
  const [resultText] = useState(() => frameText(applyTextWithoutHistory));
  useEffect(() => () => resultText.cancel(), [resultText]);
  return resultText;
}
