// The records that cross the command and event interface.

export type Appearance = "light" | "dark" | "system";

export interface AppSettings {
  api_host: string;
  /** One of the three words, or whatever word the store holds. */
  appearance: string;
  global_shortcut: string;
}

/** Whether the shortcut in force can open the panel. */
export interface ShortcutState {
  accelerator: string;
  /** Its keys reach the application; false when the system refused every shortcut tried. */
  registered: boolean;
  /** A Wayland session: only keys typed in X11 applications reach it. */
  x11_only: boolean;
}

export interface SelectionContext {
  text: string;
  editable: boolean;
  source_app?: string;
  /** Always sent by the core; absent in the context the panel makes up for an opening without a selection. */
  capture_method?: "accessibility" | "clipboard_fallback";
  capture_error?: "permission_denied" | "timeout" | "not_available" | "empty";
}

export interface ShortcutTriggeredPayload {
  error: string | null;
  /** Set by the tray's Open: the panel shows what is selected now, never an earlier opening's text. */
  from_tray?: boolean;
}

export interface ActionInfo {
  key: string;
  label: string;
  icon: string;
}

export interface AuthStatus {
  logged_in: boolean;
  email: string | null;
}

export type LlmChunkPayload =
  | { done: false; request_id: string; token: string }
  | { cancelled: boolean; done: true; request_id: string }
  | { done: true; error: string; request_id: string };

export type FeatureFlags = Record<string, unknown>;
