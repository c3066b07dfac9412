import { getCurrentWindow } from "../shell";

/** The label of this page's window; "main" when the page runs without the native shell. */
export function windowLabel(): string {
  try {
    return getCurrentWindow().label;
  } catch {
    return "main";
  }
}
