import { useSyncExternalStore } from "react";

const hasDark = () => document.documentElement.classList.contains("dark");

function watchClass(changed: () => void): () => void {
  const observer = new MutationObserver(changed);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  return () => observer.disconnect();
}

/** Whether the document's root carries the class `dark`, kept current as it changes. */
export function useDarkClass(): boolean {
  return useSyncExternalStore(watchClass, hasDark);
}
