import { useEffect, useState } from "react";
import { frames } from "./frames";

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

/**
 * Offers the native shell the panel's warm-up: the fonts are loaded and the
 * waiting content is drawn for two frames, then hidden again. True while drawn.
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
