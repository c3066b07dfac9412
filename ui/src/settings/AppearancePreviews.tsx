// Small pictures of a window in each theme, drawn for the appearance cards.
import clsx from "clsx";

const WINDOW = "absolute inset-3 overflow-hidden rounded-lg";
const TITLE_BAR = "flex h-3.5 items-center gap-1 border-b px-2";
const DOT = "size-1.5 rounded-full";
const BODY = "flex flex-col gap-1.5 p-2";
const LINE = "h-1.5 rounded-full";

export function LightPreview() {
  return (
    <div className="absolute inset-0 bg-linear-to-br from-white to-zinc-200">
      <div className={clsx(WINDOW, "border border-zinc-200/50 bg-white shadow-lg")}>
        <div className={clsx(TITLE_BAR, "border-zinc-100")}>
          <span className={clsx(DOT, "bg-zinc-200")} />
          <span className={clsx(DOT, "bg-zinc-200")} />
        </div>
        <div className={BODY}>
          <span className={clsx(LINE, "w-2/3 bg-zinc-100")} />
          <span className={clsx(LINE, "w-full bg-zinc-50")} />
        </div>
      </div>
    </div>
  );
}

export function DarkPreview({ selected }: { selected: boolean }) {
  return (
    <div className="absolute inset-0 bg-[#09090b]">
      <div className={clsx(WINDOW, "border border-white/10 bg-[#1e1e20]/80 shadow-2xl backdrop-blur-md")}>
        <div className={clsx(TITLE_BAR, "border-white/5")}>
          <span className={clsx(DOT, "bg-zinc-700")} />
          <span className={clsx(DOT, "bg-zinc-700")} />
        </div>
        <div className={BODY}>
          <span className={clsx(LINE, "w-2/3 bg-accent-blue/20")} />
          <span className={clsx(LINE, "w-full bg-white/5")} />
        </div>
      </div>
      {selected && <div className="absolute inset-0 bg-accent-blue/5" />}
    </div>
  );
}

export function SystemPreview() {
  return (
    <div className="absolute inset-0 flex">
      <div className="w-1/2 bg-white" />
      <div className="w-1/2 bg-zinc-900" />
      <div className={clsx(WINDOW, "flex border border-white/10 shadow-2xl")}>
        <div className="w-1/2 bg-white">
          <div className={clsx(TITLE_BAR, "border-zinc-100")}>
            <span className={clsx(DOT, "bg-zinc-200")} />
          </div>
          <div className={BODY}>
            <span className={clsx(LINE, "w-full bg-zinc-50")} />
          </div>
        </div>
        <div className="w-1/2 bg-[#1e1e20]">
          <div className={clsx(TITLE_BAR, "border-white/5")}>
            <span className={clsx(DOT, "bg-zinc-700")} />
          </div>
          <div className={BODY}>
            <span className={clsx(LINE, "w-full bg-white/5")} />
          </div>
        </div>
      </div>
    </div>
  );
}
