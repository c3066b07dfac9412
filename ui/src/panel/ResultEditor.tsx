import clsx from "clsx";
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { useDarkClass } from "../hooks/useDarkClass";
import { SHADOW_GRADIENTS, shadowsFor, type Shadows } from "./scrollShadows";
import { useTextContext } from "./text";

export interface ResultEditorHandle {
  /** Selects the whole content of the text area. */
  selectAll(): void;
}

interface ResultEditorProps {
  isStreaming: boolean;
  ref?: Ref<ResultEditorHandle>;
}

const noShadows: Shadows = { top: false, bottom: false };

/** The panel's text area: shows the model's text, feeds typing back to it per pause. */
export function ResultEditor({ isStreaming, ref }: ResultEditorProps) {
  const { text, throttledSetTextWithHistory } = useTextContext();
  const [value, setValue] = useState(text);
  // The local value takes a new model text in the same render, so that the
  // shadows measured after it see the content the area shows.
  const [shownText, setShownText] = useState(text);
  if (shownText !== text) {
    setShownText(text);
    setValue(text);
  }
  const [shadows, setShadows] = useState<Shadows>(noShadows);
  const areaRef = useRef<HTMLTextAreaElement>(null);
  const dark = useDarkClass();

  useImperativeHandle(ref, () => ({ selectAll: () => areaRef.current?.select() }), []);

  const measure = useCallback(() => {
    const area = areaRef.current;
    if (area) setShadows(shadowsFor(area));
  }, []);

  useEffect(measure, [measure, text, isStreaming]);
  useEffect(() => {
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure]);

  useEffect(() => areaRef.current?.focus(), []);

  const gradients = dark ? SHADOW_GRADIENTS.dark : SHADOW_GRADIENTS.light;

  return (
    <div className="relative flex min-h-0 flex-1 flex-col pt-1">
      <div className="relative flex min-h-0 flex-1">
        <textarea
          ref={areaRef}
          value={value}
          readOnly={isStreaming}
          placeholder="Paste text or type command..."
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          onChange={(event) => {
            setValue(event.target.value);
            throttledSetTextWithHistory(event.target.value);
          }}
          onScroll={measure}
          className={clsx(
            "custom-textarea min-h-[60px] w-full flex-1 resize-none border-none bg-transparent px-3 py-0",
            "font-inter text-[15px] leading-[1.625] text-gray-900 outline-none focus:ring-0",
            "placeholder:text-gray-400 dark:text-white dark:placeholder:text-white/20",
          )}
        />
        <div
          data-testid="shadow-top"
          aria-hidden="true"
          className="pointer-events-none absolute inset-x-0 top-0 h-10 rounded-t-lg transition-opacity duration-300 ease-out"
          style={{ backgroundImage: gradients.top, opacity: shadows.top ? 1 : 0 }}
        />
        <div
          data-testid="shadow-bottom"
          aria-hidden="true"
          className={clsx(
            "pointer-events-none absolute inset-x-0 bottom-0 h-10 transition-opacity duration-300 ease-out",
            isStreaming && shadows.bottom && "animate-pulse",
          )}
          style={{ backgroundImage: gradients.bottom, opacity: shadows.bottom ? 1 : 0 }}
        />
      </div>
      {isStreaming && (
        <div className="flex items-center gap-2 px-3 py-1.5" role="status">
          <span className="size-1.5 animate-pulse rounded-full bg-accent-blue" />
          <span className="animate-pulse text-[11px] text-text-secondary">Generating...</span>
        </div>
      )}
    </div>
  );
}
