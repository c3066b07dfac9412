import { act, fireEvent, render, screen } from "@testing-library/react";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { ResizeHandles } from "./ResizeHandles";
import { useWindowDrag } from "./useWindowDrag";
import { useWindowResize } from "./useWindowResize";

let shell: FakeShell;
let frames: Map<number, FrameRequestCallback>;
let nextFrame = 1;

beforeEach(() => {
  shell = installFakeShell();
  frames = new Map();
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    frames.set(nextFrame, cb);
    return nextFrame++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
});
afterEach(() => {
  shell.uninstall();
  vi.unstubAllGlobals();
});

const runFrames = () =>
  act(() => {
    const pending = [...frames.values()];
    frames.clear();
    for (const cb of pending) cb(0);
  });
const settle = () => act(async () => {});
const windowOps = () =>
  shell.calls
    .filter((c) => c.cmd === "plugin:window|set_position" || c.cmd === "plugin:window|set_size")
    .map(({ cmd, args }) => {
      const { label: _label, ...rest } = args;
      return [cmd.slice("plugin:window|".length), rest];
    });

function Surface() {
  const { onDragStart, isDragging } = useWindowDrag();
  const { onResizeStart } = useWindowResize();
  return (
    <div>
      <div data-testid="strip" data-dragging={isDragging} onMouseDown={onDragStart} />
      <ResizeHandles onResizeStart={onResizeStart} />
    </div>
  );
}

describe("drag", () => {
  it("follows the pointer one to one on a scale-2 display, in physical pixels", async () => {
    shell.handle("plugin:window|outer_position", () => ({ x: 201, y: 100 }));
    shell.handle("plugin:window|scale_factor", () => 2);
    vi.stubGlobal("devicePixelRatio", 2);
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { screenX: 500, screenY: 300 });
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "true");
    await settle();
    fireEvent.mouseMove(window, { screenX: 510, screenY: 290 });
    fireEvent.mouseMove(window, { screenX: 520.3, screenY: 305 });
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([
      ["set_position", { x: 221, y: 80, logical: false }],
      ["set_position", { x: 242, y: 110, logical: false }],
    ]);
    expect(shell.tracked()).toEqual([["panel_dragged", null]]);
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "false");
  });

  it("a release before the geometry reads complete starts no drag", async () => {
    let answer!: (v: { x: number; y: number }) => void;
    shell.handle("plugin:window|outer_position", () => new Promise((resolve) => (answer = resolve)));
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { screenX: 10, screenY: 10 });
    await settle();
    fireEvent.mouseUp(window);
    await act(async () => answer({ x: 0, y: 0 }));
    fireEvent.mouseMove(window, { screenX: 50, screenY: 50 });
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("failed geometry reads start no drag; the strip shows grabbing until the release", async () => {
    shell.handle("plugin:window|outer_position", () => {
      throw "window is gone";
    });
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { screenX: 10, screenY: 10 });
    await settle();
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "true");
    fireEvent.mouseMove(window, { screenX: 50, screenY: 50 });
    fireEvent.mouseUp(window);
    await settle();
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "false");
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("a release without a press sends nothing", async () => {
    render(<Surface />);
    fireEvent.mouseMove(window, { screenX: 50, screenY: 50 });
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });
});

describe("resize", () => {
  beforeEach(() => {
    shell.handle("plugin:window|outer_position", () => ({ x: 200, y: 100 }));
    shell.handle("plugin:window|outer_size", () => ({ width: 1200, height: 600 }));
    shell.handle("plugin:window|scale_factor", () => 2);
  });

  it("applies only the latest move per frame, moving the window for a top-left handle", async () => {
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("resize-nw"), { screenX: 100, screenY: 50 });
    await settle();
    fireEvent.mouseMove(window, { screenX: 110, screenY: 60 });
    fireEvent.mouseMove(window, { screenX: 400, screenY: 300 });
    runFrames();
    // 600 by 300 logical at (100, 50): the minimum holds the bottom-right corner at (700, 350).
    expect(windowOps()).toEqual([
      ["set_position", { x: 300, y: 50, logical: true }],
      ["set_size", { width: 400, height: 300, logical: true }],
    ]);
  });

  it("the bottom-right handle only sizes; the release reports the rounded logical size", async () => {
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("resize-se"), { screenX: 700, screenY: 350 });
    await settle();
    fireEvent.mouseMove(window, { screenX: 751.4, screenY: 350 });
    runFrames();
    expect(windowOps()).toEqual([["set_size", { width: 651.4, height: 300, logical: true }]]);
    shell.handle("plugin:window|outer_size", () => ({ width: 1302.8, height: 600 }));
    fireEvent.mouseMove(window, { screenX: 760, screenY: 350 });
    fireEvent.mouseUp(window);
    runFrames();
    await settle();
    // The move whose frame had not run is dropped.
    expect(windowOps()).toHaveLength(1);
    expect(shell.tracked()).toEqual([["panel_resized", { width_px: 651, height_px: 300 }]]);
  });

  it("a release before the geometry reads complete starts no resize", async () => {
    let answer!: (v: { width: number; height: number }) => void;
    shell.handle("plugin:window|outer_size", () => new Promise((resolve) => (answer = resolve)));
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("resize-se"), { screenX: 10, screenY: 10 });
    await settle();
    fireEvent.mouseUp(window);
    await act(async () => answer({ width: 1200, height: 600 }));
    fireEvent.mouseMove(window, { screenX: 90, screenY: 90 });
    runFrames();
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("closing the panel mid-resize drops the pending frame and stops following the pointer", async () => {
    const { unmount } = render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("resize-se"), { screenX: 0, screenY: 0 });
    await settle();
    fireEvent.mouseMove(window, { screenX: 40, screenY: 40 });
    unmount();
    runFrames();
    fireEvent.mouseMove(window, { screenX: 80, screenY: 80 });
    fireEvent.mouseUp(window);
    runFrames();
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("a failed final read sends nothing", async () => {
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("resize-ne"), { screenX: 0, screenY: 0 });
    await settle();
    shell.handle("plugin:window|outer_size", () => {
      throw "window is gone";
    });
    fireEvent.mouseUp(window);
    await settle();
    expect(shell.tracked()).toEqual([]);
  });
});
