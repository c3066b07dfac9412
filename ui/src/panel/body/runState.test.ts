import { describe, expect, it } from "vitest";
import { noRun, runReducer, type RunAction, type RunEffect, type RunState } from "./runState";

const start = (requestId = "r1"): RunAction => ({ type: "start", requestId, actionId: "upper", input: "in", at: 1000 });
const token = (text: string, requestId = "r1"): RunAction => ({
  type: "piece",
  piece: { done: false, request_id: requestId, token: text },
  at: 2000,
});
const done = (requestId = "r1", cancelled = false): RunAction => ({
  type: "piece",
  piece: { done: true, cancelled, request_id: requestId },
  at: 5000,
});
const errorPiece = (error: string, requestId = "r1"): RunAction => ({
  type: "piece",
  piece: { done: true, error, request_id: requestId },
  at: 3000,
});
const stop: RunAction = { type: "stop", at: 4000 };
const stopDone: RunAction = { type: "stopDone" };
const retry = (serial: number, requestId: string): RunAction => ({ type: "retry", serial, requestId });

const none: RunEffect = { kind: "none" };

/** The last step of `actions` applied one after the other from no run. */
function lastStep(actions: RunAction[]) {
  let state = noRun;
  let effect: RunEffect = none;
  for (const action of actions) ({ state, effect } = runReducer(state, action));
  return { state, effect };
}

describe("run state", () => {
  it.each<[string, RunAction[], RunEffect, Partial<RunState>]>([
    [
      "the first piece of a run gets a history entry of its own",
      [start(), token("a")],
      { kind: "show", result: "a", firstPiece: true },
      { result: "a", streaming: true },
    ],
    [
      "so does the first piece of a retry, which starts from an empty result",
      [start(), token("a"), errorPiece("auth-required"), retry(1, "r2"), token("x", "r2")],
      { kind: "show", result: "x", firstPiece: true },
      { requestId: "r2", result: "x" },
    ],
    [
      "the next pieces add to the result",
      [start(), token("a"), token("b")],
      { kind: "show", result: "ab", firstPiece: false },
      { result: "ab", streaming: true },
    ],
    [
      "a piece after Stop is dropped",
      [start(), token("a"), stop, token("b")],
      none,
      { result: "a", stopped: true, streaming: true },
    ],
    [
      "the closing piece of a stopped run does not complete it",
      [start(), token("a"), stop, done("r1", true)],
      none,
      { completedAt: 0, streaming: true },
    ],
    [
      "Stop ends the run once its cancel call returned",
      [start(), token("a"), stop, stopDone],
      none,
      { streaming: false, stopped: true, result: "a" },
    ],
    [
      "a late piece of the request that a sign-in retry replaced is dropped",
      [start(), errorPiece("auth-required"), retry(1, "r2"), token("old", "r1")],
      none,
      { requestId: "r2", result: "", streaming: true },
    ],
    [
      "a late piece of the previous run is dropped",
      [start("r1"), done("r1"), start("r2"), token("old", "r1")],
      none,
      { requestId: "r2", result: "", streaming: true },
    ],
    [
      "completion keeps what the hand-off reports",
      [start(), token("a"), done()],
      { kind: "completed", actionId: "upper" },
      { streaming: false, completedAt: 5000, requestId: "r1", actionId: "upper", result: "a" },
    ],
    [
      "after completion a late piece changes nothing the hand-off reads",
      [start(), token("a"), done(), token("b"), done()],
      none,
      { streaming: false, completedAt: 5000, result: "a" },
    ],
    [
      "a new run forgets the last one's completion but keeps a failure's banner",
      [start("r1"), errorPiece("boom", "r1"), start("r2"), token("b", "r2"), done("r2"), start("r3")],
      { kind: "started" },
      { serial: 3, streaming: true, completedAt: 0, result: "", bannerError: "boom" },
    ],
    [
      "an error mid-stream ends the run with the partial result kept",
      [start(), token("a"), errorPiece("boom")],
      { kind: "failed", error: "boom", requestId: "r1", actionId: "upper" },
      { streaming: false, result: "a", bannerError: "boom", completedAt: 0 },
    ],
    [
      "pieces after an error are dropped",
      [start(), token("a"), errorPiece("boom"), token("b"), done()],
      none,
      { streaming: false, result: "a", completedAt: 0 },
    ],
    [
      '"auth-required" leaves the run streaming, waiting for its retry',
      [start(), errorPiece("auth-required")],
      { kind: "authRequired" },
      { streaming: true, requestId: "r1", bannerError: null },
    ],
    [
      "the retry sends the run again under a new id, from its start",
      [start(), errorPiece("auth-required"), retry(1, "r2")],
      { kind: "retry" },
      { requestId: "r2", result: "", input: "in", startedAt: 1000, streaming: true },
    ],
    [
      "the retry of a stopped run does nothing",
      [start(), errorPiece("auth-required"), stop, retry(1, "r2")],
      none,
      { requestId: "r1" },
    ],
    [
      "the retry of an earlier run does nothing to the current one",
      [start("r1"), errorPiece("auth-required"), stop, stopDone, start("r2"), retry(1, "r3")],
      none,
      { requestId: "r2", serial: 2 },
    ],
    [
      "a failed start of a stopped run shows nothing",
      [start(), stop, { type: "callFailed", requestId: "r1", error: "offline" }],
      none,
      { bannerError: null, stopped: true },
    ],
    [
      "Stop reports the run's id, its age and what had arrived",
      [start(), token("ab"), token("c"), stop],
      { kind: "stopping", requestId: "r1", actionId: "upper", cancelAfterMs: 3000, received: 3 },
      { stopped: true, streaming: true },
    ],
    ["a second Stop does nothing", [start(), stop, stop], none, { stopped: true }],
  ])("%s", (_name, actions, effect, state) => {
    const step = lastStep(actions);
    expect(step.effect).toEqual(effect);
    expect(step.state).toMatchObject(state);
  });
});
