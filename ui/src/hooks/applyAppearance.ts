// The dark theme hangs on the class `dark` of the document's root element.

export const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemIsDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

/** "dark" and "light" set the theme; any other mode follows the system's scheme as it is now. */
export function applyAppearance(mode: string, root: HTMLElement = document.documentElement): void {
  const dark = mode === "dark" || (mode !== "light" && systemIsDark());
  root.classList.toggle("dark", dark);
}

/**
 * Follows the system's scheme while it changes; returns the function that
 * stops following it.
 */
export function followSystemScheme(root: HTMLElement = document.documentElement): () => void {
  if (typeof window.matchMedia !== "function") return () => undefined;
  const query = window.matchMedia(DARK_QUERY);
  const onChange = (event: MediaQueryListEvent) => root.classList.toggle("dark", event.matches);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
