import { useCallback, useEffect, useState } from "react";
import { getSettings, track, updateSettings, type Appearance } from "../bridge";
import { AppearanceCards } from "./AppearanceCards";
import { errorText } from "./errorText";
import { ShortcutCard } from "./ShortcutCard";
import { ShortcutStateNote } from "./ShortcutStateNote";
import { useShortcutRecorder } from "./useShortcutRecorder";

function SectionHeading({ children }: { children: string }) {
  return (
    <h2 className="mb-4 text-[11px] font-semibold uppercase tracking-widest text-slate-500 dark:text-zinc-500">
      {children}
    </h2>
  );
}

/** Appearance and the global shortcut. */
export function GeneralSettings() {
  const [appearance, setAppearance] = useState<string>("system");
  const [error, setError] = useState<string | null>(null);
  const recorder = useShortcutRecorder(setError);
  const { setSaved } = recorder;

  useEffect(() => {
    let active = true;
    getSettings().then(
      (settings) => {
        if (!active) return;
        setSaved(settings.global_shortcut);
        setAppearance(settings.appearance || "system");
      },
      () => undefined,
    );
    return () => {
      active = false;
    };
  }, [setSaved]);

  // The theme itself follows when the native side sends "appearance-changed".
  const choose = useCallback((value: Appearance) => {
    setAppearance(value);
    track("appearance_changed", { value });
    updateSettings("appearance", value).catch((e: unknown) => setError(errorText(e)));
  }, []);

  return (
    <div className="flex flex-col gap-8">
      <section>
        <SectionHeading>Appearance</SectionHeading>
        <AppearanceCards selected={appearance} onChoose={choose} />
      </section>
      <section>
        <SectionHeading>Global Shortcut</SectionHeading>
        <ShortcutCard recorder={recorder} />
        <ShortcutStateNote saved={recorder.saved} />
        {error && <p className="mt-2 text-xs text-red-500 dark:text-red-400">{error}</p>}
      </section>
    </div>
  );
}
