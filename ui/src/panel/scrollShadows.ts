// When the editor shows a shadow at its top or bottom edge.

export interface ScrollMetrics {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

export interface Shadows {
  top: boolean;
  bottom: boolean;
}

export function shadowsFor({ scrollTop, clientHeight, scrollHeight }: ScrollMetrics): Shadows {
  const scrollable = scrollHeight > clientHeight;
  const atTop = scrollTop <= 8;
  const atBottom = scrollTop + clientHeight >= scrollHeight - 2;
  return { top: scrollable && !atTop, bottom: scrollable && !atBottom };
}

export const SHADOW_GRADIENTS = {
  light: {
    top: "linear-gradient(to bottom, rgba(0,0,0,0.2), rgba(0,0,0,0.08), rgba(0,0,0,0.05), transparent)",
    bottom: "linear-gradient(to top, rgba(0,0,0,0.2), rgba(0,0,0,0.08), rgba(0,0,0,0.03), transparent)",
  },
  dark: {
    top: "linear-gradient(to bottom, rgba(255,255,255,0.2), rgba(255,255,255,0.08), rgba(255,255,255,0.03), transparent)",
    bottom:
      "linear-gradient(to top, rgba(255,255,255,0.2), rgba(255,255,255,0.08), rgba(255,255,255,0.03), transparent)",
  },
} as const;
