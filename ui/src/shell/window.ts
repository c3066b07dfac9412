import { invoke } from "./invoke";
import { listen, type UnlistenFn } from "./event";
import { channel } from "./native";

export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface PhysicalSize {
  width: number;
  height: number;
}
/** A monitor as the native side describes it: its place and size on the screen, in physical pixels. */
export interface Monitor {
  name: string;
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
}

/** A position or size given in logical (CSS) pixels instead of physical ones. */
export class LogicalPosition {
  constructor(
    readonly x: number,
    readonly y: number,
  ) {}
}
export class LogicalSize {
  constructor(
    readonly width: number,
    readonly height: number,
  ) {}
}

export interface AppWindow {
  readonly label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  setFocus(): Promise<void>;
  setPosition(position: PhysicalPosition | LogicalPosition): Promise<void>;
  setSize(size: PhysicalSize | LogicalSize): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  outerSize(): Promise<PhysicalSize>;
  scaleFactor(): Promise<number>;
  /** Where the pointer is on the screen now, in physical pixels, as the native side reads it. */
  cursorPosition(): Promise<PhysicalPosition>;
  /** Every monitor of the screen. */
  availableMonitors(): Promise<Monitor[]>;
  isVisible(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  /** Called with true when this window gains the focus and false when it loses it. */
  onFocusChanged(callback: (focused: boolean) => void): Promise<UnlistenFn>;
}

export const FOCUS_EVENT = "window://focus";
export const BLUR_EVENT = "window://blur";

function windowOf(label: string): AppWindow {
  const op = <T>(name: string, args: Record<string, unknown> = {}) =>
    invoke<T>(`plugin:window|${name}`, { label, ...args });
  return {
    label,
    show: () => op("show"),
    hide: () => op("hide"),
    setFocus: () => op("set_focus"),
    setPosition: (p) => op("set_position", { x: p.x, y: p.y, logical: p instanceof LogicalPosition }),
    setSize: (s) => op("set_size", { width: s.width, height: s.height, logical: s instanceof LogicalSize }),
    outerPosition: () => op("outer_position"),
    outerSize: () => op("outer_size"),
    scaleFactor: () => op("scale_factor"),
    cursorPosition: () => op("cursor_position"),
    availableMonitors: () => op("available_monitors"),
    isVisible: () => op("is_visible"),
    isFocused: () => op("is_focused"),
    async onFocusChanged(callback) {
      const offFocus = await listen(FOCUS_EVENT, () => callback(true));
      const offBlur = await listen(BLUR_EVENT, () => callback(false));
      return () => {
        offFocus();
        offBlur();
      };
    },
  };
}

/** The window this page lives in. */
export function getCurrentWindow(): AppWindow {
  return windowOf(channel().label);
}
