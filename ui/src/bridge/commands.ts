// One typed call per command of the native core. Each rejects with the
// command's error text.
import { getVersion, invoke } from "../shell";
import type { ActionInfo, AppSettings, AuthStatus, FeatureFlags, SelectionContext, ShortcutState } from "./types";

export interface StreamRequest {
  text: string;
  action: string;
  requestId: string;
}

export const streamLlmAction = (request: StreamRequest) => invoke<null>("stream_llm_action", { ...request });
export const cancelLlmStream = (requestId: string) => invoke<null>("cancel_llm_stream", { requestId });
export const getSettings = () => invoke<AppSettings>("get_settings");
export const updateSettings = (key: string, value: unknown) => invoke<null>("update_settings", { key, value });
export const getShortcutState = () => invoke<ShortcutState>("get_shortcut_state");
export const hideApp = () => invoke<null>("hide_app");
export const login = () => invoke<null>("login");
export const logout = () => invoke<null>("logout");
export const getAuthStatus = () => invoke<AuthStatus>("get_auth_status");
export const setKeepWindow = (keep: boolean) => invoke<null>("set_keep_window", { keep });
export const setShortcutRecording = (recording: boolean) => invoke<null>("set_shortcut_recording", { recording });
export const getActions = () => invoke<ActionInfo[]>("get_actions");
export const consumePendingContext = () => invoke<SelectionContext | null>("consume_pending_context");
export const openSettings = () => invoke<null>("open_settings");
export const replaceInSource = (text: string) => invoke<null>("replace_in_source", { text });
export const getFeatureFlags = () => invoke<FeatureFlags>("get_feature_flags");
export const trackAnalyticsEvent = (event: string, data: Record<string, unknown> | null) =>
  invoke<null>("track_analytics_event", { event, data });
export const checkForUpdates = () => invoke<boolean>("check_for_updates");
/** The shell's application-version query: the version text of the build. */
export const getAppVersion = () => getVersion();
