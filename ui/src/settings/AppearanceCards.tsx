import clsx from "clsx";
import type { Appearance } from "../bridge";
import { DarkPreview, LightPreview, SystemPreview } from "./AppearancePreviews";

const CARDS: ReadonlyArray<{ value: Appearance; label: string }> = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
  { value: "system", label: "System" },
];

interface AppearanceCardsProps {
  /** The stored word; a word other than the three selects no card. */
  selected: string;
  onChoose: (value: Appearance) => void;
}

export function AppearanceCards({ selected, onChoose }: AppearanceCardsProps) {
  return (
    <div className="grid grid-cols-3 gap-4">
      {CARDS.map(({ value, label }) => {
        const isSelected = selected === value;
        return (
          <button
            key={value}
            type="button"
            aria-pressed={isSelected}
            onClick={() => onChoose(value)}
            className="group flex flex-col text-left"
          >
            <div
              className={clsx(
                "relative aspect-[4/3] w-full overflow-hidden rounded-2xl border transition-colors",
                isSelected
                  ? "border-slate-200 ring-2 ring-blue-600 ring-offset-2 ring-offset-[#f5f7f9] dark:border-white/10 dark:ring-blue-500 dark:ring-offset-[#09090b]"
                  : "border-slate-200 group-hover:border-slate-300 dark:border-white/10 dark:group-hover:border-white/20",
              )}
            >
              {value === "light" && <LightPreview />}
              {value === "dark" && <DarkPreview selected={isSelected} />}
              {value === "system" && <SystemPreview />}
            </div>
            <span
              className={clsx(
                "mt-2.5 text-xs font-medium transition-colors",
                isSelected
                  ? "text-[#2c2f31] dark:text-white"
                  : "text-slate-400 group-hover:text-slate-600 dark:text-zinc-500 dark:group-hover:text-zinc-300",
              )}
            >
              {label}
            </span>
          </button>
        );
      })}
    </div>
  );
}
