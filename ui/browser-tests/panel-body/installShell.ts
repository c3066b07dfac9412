// Installed before any module of the page runs: the fake native side that the
// browser tests drive through `window.fakeShell`.
import { installFakeShell, type FakeShell } from "../../src/test/fakeShell";

declare global {
  interface Window {
    fakeShell: FakeShell;
  }
}

window.fakeShell = installFakeShell();
