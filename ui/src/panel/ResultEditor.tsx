import clsx from "clsx";
import {
  useCallback,
  useContext,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type Ref,
} from "react";
import { useDarkClass } from "../hooks/useDarkClass";
import { frames } from "./frames";
import { PanelOpenContext } from "./openContext";
import { SHADOW_GRADIENTS, shadowsFor, type Shadows } from "./scrollShadows";
import { StreamView } from "./StreamView";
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

// A text area lays out all of its text before it can paint any of it (about 1 ms per KB). A text
// that arrives longer than this comes in two steps: first as much as fills a large panel,
// read-only, and the whole text once that has been painted.
export const FIRST_FRAME_CHARS = 10_000;

function firstFrameOf(text: string): string {
  let end = FIRST_FRAME_CHARS;
  // Never half of a surrogate pair.
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

const TEXT_CLASSES = clsx(
  "custom-textarea min-h-[60px] w-full flex-1 border-none bg-transparent px-3 py-0",
  "font-inter text-[15px] leading-[1.625] text-gray-900 outline-none focus:ring-0 dark:text-white",
);

/**
 * The panel's text area: shows the model's text, feeds typing back to it per
 * pause. While a stream runs, the text area is hidden (it still takes each
 * text, which costs little while it is not laid out) and a view that only
 * grows shows the result.
 */
export function ResultEditor({ isStreaming, ref }: ResultEditorProps) {
  const { text, textVersion, throttledSetTextWithHistory } = useTextContext();
  const open = useContext(PanelOpenContext);
  const [value, setValue] = useState(text);
  // The local value takes each change of the model's text in the same render,
  // so that the shadows measured after it see the content the area shows.
  const [shownVersion, setShownVersion] = useState(textVersion);
  // While only the first step of a long text is shown: the whole text, which follows.
  const [rest, setRest] = useState<string | null>(null);
  const partial = rest !== null;
  if (shownVersion !== textVersion) {
    // A running stream shows its own view, which only grows.
    const cut = !isStreaming && text.length > FIRST_FRAME_CHARS;
    setShownVersion(textVersion);
    setValue(cut ? firstFrameOf(text) : text);
    setRest(cut ? text : null);
  }
  useEffect(() => {
    if (rest === null) return;
    let current = true;
    void frames(2).then(() => {
      if (!current) return;
      setValue(rest);
      setRest(null);
    });
    return () => {
      current = false;
    };
  }, [rest]);
  const [shadows, setShadows] = useState<Shadows>(noShadows);
  const areaRef = useRef<HTMLTextAreaElement>(null);
  const viewRef = useRef<HTMLDivElement>(null);
  // Whether the text area had the focus when the stream took its place, and
  // how far the view was scrolled when the stream ended.
  const focusBack = useRef(false);
  const viewScroll = useRef(0);
  const dark = useDarkClass();

  useImperativeHandle(
    ref,
    () => ({
      selectAll: () => {
        const view = viewRef.current;
        if (view) window.getSelection()?.selectAllChildren(view);
        else areaRef.current?.select();
      },
    }),
    [],
  );

  const measure = useCallback(() => {
    const shown = viewRef.current ?? areaRef.current;
    if (shown) setShadows(shadowsFor(shown));
    if (viewRef.current) viewScroll.current = viewRef.current.scrollTop;
  }, []);

  // The focus and the scroll position go from one to the other and back.
  useLayoutEffect(() => {
    const area = areaRef.current;
    if (!area) return;
    if (isStreaming) {
      focusBack.current = document.activeElement === area || document.activeElement === viewRef.current;
      if (focusBack.current) viewRef.current?.focus();
      return;
    }
    if (focusBack.current) {
      focusBack.current = false;
      const active = document.activeElement;
      if (active === null || active === document.body) area.focus();
    }
    area.scrollTop = viewScroll.current;
    viewScroll.current = 0;
  }, [isStreaming]);

  useEffect(measure, [measure, text, isStreaming]);
  useEffect(() => {
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure]);

  // The opening's text was put into an area built before it: the caret goes back to the start
  // (putting a value in leaves it at the end), so that the focus shows the text's beginning.
  useEffect(() => {
    const area = areaRef.current;
    if (!open || !area) return;
    area.setSelectionRange(0, 0);
    area.focus();
    area.scrollTop = 0;
  }, [open]);

  const gradients = dark ? SHADOW_GRADIENTS.dark : SHADOW_GRADIENTS.light;

  return (
    <div className="relative flex min-h-0 flex-1 flex-col pt-1">
      <div className="relative flex min-h-0 flex-1">
        <textarea
          ref={areaRef}
          value={value}
          readOnly={isStreaming || partial}
          hidden={isStreaming}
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
          className={clsx(TEXT_CLASSES, "resize-none placeholder:text-gray-400 dark:placeholder:text-white/20")}
        />
        {isStreaming && (
          <StreamView
            text={value}
            viewRef={viewRef}
            onScroll={measure}
            className={clsx(TEXT_CLASSES, "overflow-y-auto break-words whitespace-pre-wrap")}
          />
        )}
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
