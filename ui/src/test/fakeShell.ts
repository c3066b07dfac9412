// A stand-in for the native shell, for tests: installs `window.__LEXORIN__`,
// answers commands from handlers, records every call, and delivers events the
// way the native side does (through `window.__LEXORIN_EVENT__`).
//
// It has no imports so that the browser tests can bundle it into an init
// script that runs before the page's own script.

/** What a handler returns is the command's result; what it throws (a string) is its error text. */
export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeShellOptions {
  /** The window label the page sees; "main" unless given. */
  label?: string;
  /** Handlers by command name, in addition to (and overriding) the defaults. */
  handlers?: Record<string, FakeHandler>;
}

export interface FakeShell {
  readonly label: string;
  /** Every call, in the order the page made them (event listen/unlisten included). */
  readonly calls: FakeCall[];
  /** The fake window's state, changed by the page's show and hide and by `focus`/`blur`. */
  readonly window: { visible: boolean; focused: boolean };
  /** Sets (or replaces) the handler of a command. */
  handle(cmd: string, handler: FakeHandler): void;
  /** The calls of one command, in order. */
  callsOf(cmd: string): FakeCall[];
  /** `data` of every `track_analytics_event` call, as `[event, data]`. */
  tracked(): Array<[string, unknown]>;
  /** Delivers a native event to the page. */
  emit(event: string, payload: unknown): void;
  /** How many subscriptions the page holds for an event. */
  listenerCount(event: string): number;
  /** The native side shows the window and gives it the focus (focus notification included). */
  focus(): void;
  /** The window loses the focus; `hide` also hides it, as the native focus-loss handling does. */
  blur(hide?: boolean): void;
  /** Removes the fake from the window. */
  uninstall(): void;
}

const FOCUS_EVENT = "window://focus";
const BLUR_EVENT = "window://blur";

export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  const label = options.label ?? "main";
  const calls: FakeCall[] = [];
  const listeners = new Map<string, number>();
  const win = { visible: false, focused: false };

  const defaults: Record<string, FakeHandler> = {
    "plugin:event|listen": (args) => {
      const event = String(args.event);
      listeners.set(event, (listeners.get(event) ?? 0) + 1);
      return null;
    },
    "plugin:event|unlisten": (args) => {
      const event = String(args.event);
      listeners.set(event, Math.max(0, (listeners.get(event) ?? 0) - 1));
      return null;
    },
    "plugin:window|show": () => {
      win.visible = true;
      return null;
    },
    "plugin:window|hide": () => {
      win.visible = false;
      win.focused = false;
      return null;
    },
    "plugin:window|set_focus": () => null,
    "plugin:window|set_position": () => null,
    "plugin:window|set_size": () => null,
    "plugin:window|is_visible": () => win.visible,
    "plugin:window|is_focused": () => win.focused,
    "plugin:window|outer_position": () => ({ x: 0, y: 0 }),
    "plugin:window|outer_size": () => ({ width: 600, height: 300 }),
    "plugin:window|scale_factor": () => 1,
    // A version no build carries: a page that showed a version of its own would not match it.
    "plugin:app|version": () => "9.8.7",
    get_settings: () => ({ api_host: "", appearance: "system", global_shortcut: "CommandOrControl+Shift+E" }),
    consume_pending_context: () => null,
    hide_app: () => null,
    set_keep_window: () => null,
    set_shortcut_recording: () => null,
    track_analytics_event: () => null,
    get_actions: () => [],
    get_auth_status: () => ({ logged_in: false, email: null }),
    get_feature_flags: () => ({}),
    check_for_updates: () => false,
  };
  const handlers: Record<string, FakeHandler> = { ...defaults, ...options.handlers };

  async function answer(message: string): Promise<string> {
    const { cmd, args } = JSON.parse(message) as { cmd: string; args: Record<string, unknown> };
    calls.push({ cmd, args });
    const handler = handlers[cmd];
    if (!handler) return JSON.stringify({ err: `command ${cmd} not found` });
    try {
      const value = await handler(args);
      return JSON.stringify({ ok: value === undefined ? null : value });
    } catch (error) {
      return JSON.stringify({ err: typeof error === "string" ? error : String(error) });
    }
  }

  const deliver = (event: string, payload: unknown) => window.__LEXORIN_EVENT__?.(event, payload);

  window.__LEXORIN__ = { label, post: answer };

  return {
    label,
    calls,
    window: win,
    handle(cmd, handler) {
      handlers[cmd] = handler;
    },
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    tracked: () =>
      calls
        .filter((c) => c.cmd === "track_analytics_event")
        .map((c): [string, unknown] => [String(c.args.event), c.args.data]),
    emit: deliver,
    listenerCount: (event) => listeners.get(event) ?? 0,
    focus() {
      win.visible = true;
      win.focused = true;
      deliver(FOCUS_EVENT, null);
    },
    blur(hide = true) {
      win.focused = false;
      if (hide) win.visible = false;
      deliver(BLUR_EVENT, null);
    },
    uninstall() {
      delete window.__LEXORIN__;
    },
  };
}
