import { act, fireEvent, render, screen } from "@testing-library/react";
import { installFakeShell, type FakeShell } from "../test/fakeShell";
import { ResizeHandles } from "./ResizeHandles";
import { useWindowDrag } from "./useWindowDrag";
import { useWindowResize } from "./useWindowResize";

let shell: FakeShell;
let frames: Map<number, FrameRequestCallback>;
let nextFrame = 1;

// Where the native side reads the pointer, in physical pixels.
let pointer = { x: 0, y: 0 };

beforeEach(() => {
  shell = installFakeShell();
  pointer = { x: 0, y: 0 };
  shell.handle("plugin:window|cursor_position", () => ({ ...pointer }));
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
/**
 * The pointer moves to (x, y) physical pixels; the page's event carries screen coordinates of its own,
 * which lag behind a moving window and must not matter.
 */
const moveTo = async (x: number, y: number) => {
  pointer = { x, y };
  fireEvent.mouseMove(window, { screenX: -999, screenY: -999 });
  await settle();
};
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
  it("places the window from the pointer's screen position less the grab point, on a scale-2 display", async () => {
    shell.handle("plugin:window|scale_factor", () => 2);
    render(<Surface />);
    // Taken 40.3 px from the window's left edge and 2 px from its top.
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 40.3, clientY: 2, screenX: 500, screenY: 300 });
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "true");
    await settle();
    await moveTo(1010, 590);
    await moveTo(520, 105);
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([
      ["set_position", { x: 929, y: 586, logical: false }],
      ["set_position", { x: 439, y: 101, logical: false }],
    ]);
    expect(shell.tracked()).toEqual([["panel_dragged", null]]);
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "false");
  });

  it("a fast flick lands where the pointer is, whatever the moves before it and their order of arrival", async () => {
    shell.handle("plugin:window|scale_factor", () => 1);
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 300, clientY: 21 });
    await settle();
    // Five moves sent before any answer: each answer is the pointer at its reading.
    for (const [x, y] of [
      [633, 215],
      [583, 175],
      [533, 135],
      [483, 95],
      [433, 55],
    ]) {
      pointer = { x, y };
      fireEvent.mouseMove(window);
    }
    fireEvent.mouseUp(window);
    await settle();
    const ops = windowOps();
    expect(ops.length).toBeGreaterThan(0);
    // The answers were read after the last move: every one of them places the window under the pointer.
    expect(ops[ops.length - 1]).toEqual(["set_position", { x: 133, y: 34, logical: false }]);
  });

  it("a newer press drops the answers still due to the previous drag", async () => {
    let answer!: (v: { x: number; y: number }) => void;
    shell.handle("plugin:window|scale_factor", () => 1);
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 10, clientY: 2 });
    await settle();
    shell.handle("plugin:window|cursor_position", () => new Promise((resolve) => (answer = resolve)));
    fireEvent.mouseMove(window);
    fireEvent.mouseUp(window);
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 10, clientY: 2 });
    await act(async () => answer({ x: 500, y: 500 }));
    expect(windowOps()).toEqual([]);
  });

  it("a release before the scale read completes starts no drag", async () => {
    let answer!: (v: number) => void;
    shell.handle("plugin:window|scale_factor", () => new Promise((resolve) => (answer = resolve)));
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 10, clientY: 10 });
    await settle();
    fireEvent.mouseUp(window);
    await act(async () => answer(1));
    await moveTo(50, 50);
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("a failed read starts no drag; the strip shows grabbing until the release", async () => {
    shell.handle("plugin:window|scale_factor", () => {
      throw "window is gone";
    });
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 10, clientY: 10 });
    await settle();
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "true");
    await moveTo(50, 50);
    fireEvent.mouseUp(window);
    await settle();
    expect(screen.getByTestId("strip")).toHaveAttribute("data-dragging", "false");
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("a pointer that cannot be read moves nothing, and the drag still ends", async () => {
    shell.handle("plugin:window|scale_factor", () => 1);
    shell.handle("plugin:window|cursor_position", () => {
      throw "no pointer";
    });
    render(<Surface />);
    fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 10, clientY: 10 });
    await settle();
    fireEvent.mouseMove(window);
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([["panel_dragged", null]]);
  });

  describe("the strip stays where a pointer can take it again", () => {
    const monitor = (x: number, y: number, width: number, height: number) => ({
      name: "",
      position: { x, y },
      size: { width, height },
      scaleFactor: 1,
    });
    // A tall monitor, and beside it a shorter one whose top lies 312 px lower.
    const SIDE_BY_SIDE = [monitor(0, 0, 1920, 1080), monitor(1920, 312, 1366, 768)];

    it.each([
      [
        "at the top of the screen: the card's top edge stops there",
        1,
        [monitor(0, 0, 1366, 768)],
        [400, 0],
        [100, -20],
      ],
      ["scale 2: the margin counts twice", 2, [monitor(0, 0, 2732, 1536)], [800, 0], [200, -40]],
      ["scale 2, strip still on screen: the window follows", 2, [monitor(0, 0, 2732, 1536)], [800, 10], [200, -36]],
      ["the shorter monitor's top holds it lower", 1, SIDE_BY_SIDE, [2000, 312], [1700, 292]],
      ["over the taller one at that height it goes on", 1, SIDE_BY_SIDE, [1000, 312], [700, 289]],
      ["monitors unknown: nothing holds it", 1, null, [400, 0], [100, -23]],
    ] as const)("%s", async (_, scale, monitors, [px, py], [x, y]) => {
      shell.handle("plugin:window|scale_factor", () => scale);
      shell.handle("plugin:window|available_monitors", () => {
        if (!monitors) throw "no monitors";
        return monitors;
      });
      render(<Surface />);
      // Taken 300 px from the window's left edge, 3 px into the 4 px strip below the 20 px margin.
      fireEvent.mouseDown(screen.getByTestId("strip"), { clientX: 300, clientY: 23 });
      await settle();
      await moveTo(px, py);
      fireEvent.mouseUp(window);
      await settle();
      expect(windowOps()).toEqual([["set_position", { x, y, logical: false }]]);
    });
  });

  it("a release without a press sends nothing", async () => {
    render(<Surface />);
    await moveTo(50, 50);
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });
});

describe("resize", () => {
  // 600 by 300 logical at (100, 50) on a scale-2 display.
  beforeEach(() => {
    shell.handle("plugin:window|outer_position", () => ({ x: 200, y: 100 }));
    shell.handle("plugin:window|outer_size", () => ({ width: 1200, height: 600 }));
    shell.handle("plugin:window|scale_factor", () => 2);
  });
  // A handle taken at its centre, on the window's corner (logical pixels inside the window).
  const corner = { nw: [0, 0], ne: [600, 0], sw: [0, 300], se: [600, 300] } as const;
  const press = (direction: keyof typeof corner) =>
    fireEvent.mouseDown(screen.getByTestId(`resize-${direction}`), {
      clientX: corner[direction][0],
      clientY: corner[direction][1],
      screenX: -999,
      screenY: -999,
    });

  it("applies only the latest move per frame, moving the window for a top-left handle", async () => {
    render(<Surface />);
    press("nw");
    await settle();
    await moveTo(220, 120);
    await moveTo(800, 600);
    runFrames();
    // Past the minimum: 400 by 300 with the bottom-right corner held at (700, 350).
    expect(windowOps()).toEqual([
      ["set_position", { x: 300, y: 50, logical: true }],
      ["set_size", { width: 400, height: 300, logical: true }],
    ]);
  });

  it.each([
    ["nw", [100, 80], { x: 50, y: 40, width: 650, height: 310 }],
    ["ne", [1500, 60], { x: 100, y: 30, width: 650, height: 320 }],
    ["sw", [160, 800], { x: 80, y: 50, width: 620, height: 350 }],
  ] as const)("%s: the dragged corner follows the pointer, the opposite one stays", async (direction, to, expected) => {
    render(<Surface />);
    press(direction);
    await settle();
    await moveTo(to[0], to[1]);
    runFrames();
    const moves = direction.includes("n") || direction.includes("w");
    expect(windowOps()).toEqual([
      ...(moves ? [["set_position", { x: expected.x, y: expected.y, logical: true }]] : []),
      ["set_size", { width: expected.width, height: expected.height, logical: true }],
    ]);
  });

  it("the bottom-right handle only sizes; the release reports the rounded logical size", async () => {
    render(<Surface />);
    press("se");
    await settle();
    await moveTo(1502.8, 700);
    runFrames();
    expect(windowOps()).toEqual([["set_size", { width: 651.4, height: 300, logical: true }]]);
    shell.handle("plugin:window|outer_size", () => ({ width: 1302.8, height: 600 }));
    fireEvent.mouseUp(window);
    await settle();
    expect(shell.tracked()).toEqual([["panel_resized", { width_px: 651, height_px: 300 }]]);
  });

  it("a move whose frame has not run when the hand lets go reaches the window at the release, once", async () => {
    render(<Surface />);
    press("nw");
    await settle();
    await moveTo(180, 90);
    runFrames();
    await moveTo(160, 80);
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([
      ["set_position", { x: 90, y: 45, logical: true }],
      ["set_size", { width: 610, height: 305, logical: true }],
      ["set_position", { x: 80, y: 40, logical: true }],
      ["set_size", { width: 620, height: 310, logical: true }],
    ]);
    runFrames();
    expect(windowOps()).toHaveLength(4);
    expect(shell.tracked()).toEqual([["panel_resized", { width_px: 620, height_px: 310 }]]);
  });

  /** A resize from the bottom-right handle, released while the pointer's answer to its one move is due. */
  const releaseWithAnswerDue = async () => {
    let answer!: (v: { x: number; y: number }) => void;
    render(<Surface />);
    press("se");
    await settle();
    shell.handle("plugin:window|cursor_position", () => new Promise((resolve) => (answer = resolve)));
    fireEvent.mouseMove(window);
    fireEvent.mouseUp(window);
    return (v: { x: number; y: number }) => answer(v);
  };

  it("a pointer answer that arrives after the release still places the window, and the report waits for it", async () => {
    const answer = await releaseWithAnswerDue();
    await settle();
    expect(shell.tracked()).toEqual([]);
    await act(async () => answer({ x: 1600, y: 800 }));
    await settle();
    expect(windowOps()).toEqual([["set_size", { width: 700, height: 350, logical: true }]]);
    expect(shell.tracked()).toEqual([["panel_resized", { width_px: 700, height_px: 350 }]]);
  });

  it("an answer still due when a new resize starts is dropped", async () => {
    const answer = await releaseWithAnswerDue();
    press("se");
    await act(async () => answer({ x: 1600, y: 800 }));
    runFrames();
    await settle();
    expect(windowOps()).toEqual([]);
  });

  it("a release before the geometry reads complete starts no resize", async () => {
    let answer!: (v: { width: number; height: number }) => void;
    shell.handle("plugin:window|outer_size", () => new Promise((resolve) => (answer = resolve)));
    render(<Surface />);
    press("se");
    await settle();
    fireEvent.mouseUp(window);
    await act(async () => answer({ width: 1200, height: 600 }));
    await moveTo(1500, 800);
    runFrames();
    fireEvent.mouseUp(window);
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("closing the panel mid-resize drops the pending frame and stops following the pointer", async () => {
    const { unmount } = render(<Surface />);
    press("se");
    await settle();
    await moveTo(1400, 700);
    unmount();
    runFrames();
    await moveTo(1500, 800);
    fireEvent.mouseUp(window);
    runFrames();
    await settle();
    expect(windowOps()).toEqual([]);
    expect(shell.tracked()).toEqual([]);
  });

  it("a failed final read sends nothing", async () => {
    render(<Surface />);
    press("ne");
    await settle();
    shell.handle("plugin:window|outer_size", () => {
      throw "window is gone";
    });
    fireEvent.mouseUp(window);
    await settle();
    expect(shell.tracked()).toEqual([]);
  });
});
