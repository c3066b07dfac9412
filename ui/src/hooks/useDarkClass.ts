import { useEffect, useState } from "react";

const hasDark = () => document.documentElement.classList.contains("dark");

/** Whether the document's root carries the class `dark`, kept current as it changes. */
export function useDarkClass(): boolean {
  const [dark, setDark] = useState(hasDark);
  useEffect(() => {
    const observer = new MutationObserver(() => setDark(hasDark()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    setDark(hasDark());
    return () => observer.disconnect();
  }, []);
  return dark;
}
