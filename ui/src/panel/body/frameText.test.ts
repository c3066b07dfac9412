import { describe, expect, it, vi } from "vitest";
import { frameText, type FrameScheduler } from "./frameText";

function manualFrames() {
  const queued = new Map<number, () => void>();
  let next = 1;
  const frames: FrameScheduler = {
    request: (callback) => {
      queued.set(next, callback);
      return next++;
    },
    cancel: (handle) => void queued.delete(handle),
  };
  const draw = () => {
    const due = [...queued.values()];
    queued.clear();
    for (const callback of due) callback();
  };
  return { frames, draw, pending: () => queued.size };
}

describe("frameText", () => {
  it("applies only the newest text, once per frame, and asks for one frame at a time", () => {
    const { frames, draw, pending } = manualFrames();
    const apply = vi.fn();
    const text = frameText(apply, frames);
    text.set("a");
    text.set("ab");
    text.set("abc");
    expect(pending()).toBe(1);
    expect(apply).not.toHaveBeenCalled();
    draw();
    expect(apply.mock.calls).toEqual([["abc"]]);
    draw();
    expect(apply).toHaveBeenCalledTimes(1);
    text.set("abcd");
    draw();
    expect(apply.mock.calls).toEqual([["abc"], ["abcd"]]);
  });

  it.each([
    ["flush", ["ab"]],
    ["cancel", []],
  ] as const)("%s before the frame: the frame applies nothing more", (how, applied) => {
    const { frames, draw, pending } = manualFrames();
    const apply = vi.fn();
    const text = frameText(apply, frames);
    text.set("ab");
    text[how]();
    expect(pending()).toBe(0);
    draw();
    expect(apply.mock.calls).toEqual(applied.map((t) => [t]));
    text.set("next");
    draw();
    expect(apply.mock.calls.at(-1)).toEqual(["next"]);
  });
});
