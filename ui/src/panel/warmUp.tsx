import { createContext, useEffect, useRef, useState, type ComponentType } from "react";
import type { PanelBodyProps } from "./lifecycle";

/** True inside the content drawn once while the window is hidden: nothing there may ask the service. */
export const WarmUpContext = createContext(false);

declare global {
  interface Window {
    /** Called by the native shell while the window is drawn off screen before its first showing. */
    __LEXORIN_WARM_UP__?: () => Promise<void>;
  }
}

// Every face of styles/fonts.css, so that none is fetched or decoded at the first opening.
const FACES = [
  '400 1em "Inter"',
  '500 1em "Inter"',
  '600 1em "Inter"',
  '400 1em "JetBrains Mono"',
  '400 1em "Material Symbols Outlined"',
];

function frames(count: number): Promise<void> {
  return new Promise((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}

/**
 * Offers the native shell the panel's warm-up: the fonts are loaded and the
 * content is drawn for two frames, then taken away again. True while drawn.
 */
export function useWarmUp(): boolean {
  const [warming, setWarming] = useState(false);
  useEffect(() => {
    window.__LEXORIN_WARM_UP__ = async () => {
      // Pages without the font API (tests) skip the fonts.
      await Promise.all(FACES.map((face) => document.fonts?.load(face).catch(() => [])));
      setWarming(true);
      await frames(2);
      setWarming(false);
      await frames(2);
    };
    return () => {
      delete window.__LEXORIN_WARM_UP__;
    };
  }, []);
  return warming;
}

const sample = { text: "Lexorin", editable: false };
const nothing = async () => undefined;

/** The panel's content with a sample text, for the warm-up only. */
export function WarmBody({ Body }: { Body: ComponentType<PanelBodyProps> }) {
  const textRef = useRef("");
  return (
    <WarmUpContext.Provider value={true}>
      <Body
        selectionCtx={sample}
        onDismiss={nothing}
        onKeepToggle={() => undefined}
        isKeeping={false}
        onOutcome={() => undefined}
        currentTextRef={textRef}
      />
    </WarmUpContext.Provider>
  );
}
