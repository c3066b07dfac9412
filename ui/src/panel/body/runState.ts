import { useRef, useState } from "react";
import type { LlmChunkPayload } from "../../bridge/types";

/**
 * The state of the panel's runs: the current run's facts and the error
 * banner. Only `runReducer` changes it; the hooks send it actions and do what
 * the step it answers asks for.
 */
export interface RunState {
  /** Counts runs; a deferred retry belongs to the run it was made for. */
  serial: number;
  streaming: boolean;
  /** Stop was asked: nothing of this run reaches the panel any more. */
  stopped: boolean;
  /** Only pieces and call failures with this id belong to the run. */
  requestId: string;
  /** What has streamed in so far. */
  result: string;
  actionId: string;
  /** The text the run was started on; a retry sends it again. */
  input: string;
  startedAt: number;
  /** 0 until the run completes. */
  completedAt: number;
  /** Set by a failed run; only its close button clears it. */
  bannerError: string | null;
}

export const noRun: RunState = {
  serial: 0,
  streaming: false,
  stopped: false,
  requestId: "",
  result: "",
  actionId: "",
  input: "",
  startedAt: 0,
  completedAt: 0,
  bannerError: null,
};

export type RunAction =
  | { type: "start"; requestId: string; actionId: string; input: string; at: number }
  | { type: "piece"; piece: LlmChunkPayload; at: number }
  /** The call that starts a stream failed. */
  | { type: "callFailed"; requestId: string; error: string }
  /** The retry of run `serial` after a sign-in, under a new request id. */
  | { type: "retry"; serial: number; requestId: string }
  | { type: "stop"; at: number }
  /** The cancel call of a Stop has returned. */
  | { type: "stopDone" }
  | { type: "clearBanner" };

/** What the hooks do after a step; "none": nothing (an action that did not apply among them). */
export type RunEffect =
  | { kind: "none" }
  | { kind: "started" }
  /** Show `result`; on the first piece the result gets a history entry of its own first. */
  | { kind: "show"; result: string; firstPiece: boolean }
  /** The service wants a sign-in; the run waits, still streaming. */
  | { kind: "authRequired" }
  | { kind: "failed"; error: string; requestId: string; actionId: string }
  | { kind: "completed"; actionId: string }
  | { kind: "retry" }
  /** Cancel the stream and report the Stop with these facts; `received` > 0: a partial result to drop. */
  | { kind: "stopping"; requestId: string; actionId: string; cancelAfterMs: number; received: number };

export interface RunStep {
  state: RunState;
  effect: RunEffect;
}

const unchanged = (state: RunState): RunStep => ({ state, effect: { kind: "none" } });

/** A piece or a call failure with this id still concerns the panel. */
function isCurrent(state: RunState, requestId: string): boolean {
  return requestId === state.requestId && state.streaming && !state.stopped;
}

function fail(state: RunState, error: string, requestId: string): RunStep {
  return {
    state: { ...state, streaming: false, bannerError: error },
    effect: { kind: "failed", error, requestId, actionId: state.actionId },
  };
}

function receive(state: RunState, piece: LlmChunkPayload, at: number): RunStep {
  if (!isCurrent(state, piece.request_id)) return unchanged(state);
  if ("error" in piece && typeof piece.error === "string") {
    // Nothing streamed yet: the run waits for the sign-in and is retried.
    if (piece.error === "auth-required") return { state, effect: { kind: "authRequired" } };
    return fail(state, piece.error, piece.request_id);
  }
  if (piece.done) {
    return {
      state: { ...state, streaming: false, completedAt: at },
      effect: { kind: "completed", actionId: state.actionId },
    };
  }
  if (!("token" in piece) || !piece.token) return unchanged(state);
  const result = state.result + piece.token;
  return { state: { ...state, result }, effect: { kind: "show", result, firstPiece: state.result === "" } };
}

export function runReducer(state: RunState, action: RunAction): RunStep {
  switch (action.type) {
    case "start":
      if (state.streaming) return unchanged(state);
      return {
        state: {
          ...state,
          serial: state.serial + 1,
          streaming: true,
          stopped: false,
          requestId: action.requestId,
          result: "",
          actionId: action.actionId,
          input: action.input,
          startedAt: action.at,
          completedAt: 0,
        },
        effect: { kind: "started" },
      };
    case "piece":
      return receive(state, action.piece, action.at);
    case "callFailed":
      return isCurrent(state, action.requestId) ? fail(state, action.error, action.requestId) : unchanged(state);
    case "retry":
      // A retry outlives neither its run nor a Stop of it.
      if (action.serial !== state.serial || !state.streaming || state.stopped || state.actionId === "") {
        return unchanged(state);
      }
      return { state: { ...state, requestId: action.requestId, result: "" }, effect: { kind: "retry" } };
    case "stop":
      if (!state.streaming || state.stopped) return unchanged(state);
      return {
        state: { ...state, stopped: true },
        effect: {
          kind: "stopping",
          requestId: state.requestId,
          actionId: state.actionId,
          cancelAfterMs: action.at - state.startedAt,
          received: state.result.length,
        },
      };
    case "stopDone":
      return { state: { ...state, streaming: false }, effect: { kind: "none" } };
    case "clearBanner":
      return { state: { ...state, bannerError: null }, effect: { kind: "none" } };
  }
}

/** The part of the state that the panel draws. */
export interface RunView {
  streaming: boolean;
  actionId: string;
  bannerError: string | null;
}

export interface RunStore {
  /** What the last render drew. */
  view: RunView;
  /** The state as of now, ahead of the next render: pieces in quick succession see each other. */
  current: () => RunState;
  /** Applies an action at once and answers what the hooks have to do. */
  dispatch: (action: RunAction) => RunEffect;
}

const viewOf = ({ streaming, actionId, bannerError }: RunState): RunView => ({ streaming, actionId, bannerError });

/** The one owner of the panel's run state. A piece re-renders only when what is drawn changes. */
export function useRunState(): RunStore {
  const state = useRef<RunState>(noRun);
  const [view, setView] = useState<RunView>(() => viewOf(noRun));
  const dispatch = (action: RunAction): RunEffect => {
    const before = state.current;
    const { state: next, effect } = runReducer(before, action);
    state.current = next;
    const sameView =
      next.streaming === before.streaming &&
      next.actionId === before.actionId &&
      next.bannerError === before.bannerError;
    if (!sameView) setView(viewOf(next));
    return effect;
  };
  return { view, current: () => state.current, dispatch };
}
