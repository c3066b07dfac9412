// A controllable `window.matchMedia` for jsdom, which has none: one system
// colour scheme that tests can switch.

type Listener = (event: MediaQueryListEvent) => void;

export interface FakeScheme {
  setDark(dark: boolean): void;
  /** Listeners currently subscribed to the dark-scheme query. */
  listenerCount(): number;
  restore(): void;
}

export function installFakeScheme(initiallyDark: boolean): FakeScheme {
  let dark = initiallyDark;
  const listeners = new Set<Listener>();
  const previous = window.matchMedia;

  window.matchMedia = (query: string): MediaQueryList => {
    const forDark = query === "(prefers-color-scheme: dark)";
    return {
      get matches() {
        return forDark && dark;
      },
      media: query,
      onchange: null,
      addEventListener: (_: string, listener: Listener) => forDark && listeners.add(listener),
      removeEventListener: (_: string, listener: Listener) => listeners.delete(listener),
      addListener: () => undefined,
      removeListener: () => undefined,
      dispatchEvent: () => false,
    } as unknown as MediaQueryList;
  };

  return {
    setDark(next) {
      dark = next;
      for (const listener of [...listeners]) listener({ matches: next } as MediaQueryListEvent);
    },
    listenerCount: () => listeners.size,
    restore() {
      window.matchMedia = previous;
    },
  };
}
