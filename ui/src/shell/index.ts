// The page side of the native shell: commands, events, the current window.
export { invoke } from "./invoke";
export { listen, type ShellEvent, type EventCallback, type UnlistenFn } from "./event";
export {
  getCurrentWindow,
  LogicalPosition,
  LogicalSize,
  type AppWindow,
  type Monitor,
  type PhysicalPosition,
  type PhysicalSize,
} from "./window";
export { getVersion } from "./app";
