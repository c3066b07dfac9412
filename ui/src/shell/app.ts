import { invoke } from "./invoke";

/** The application's version, as the native build carries it (e.g. "1.2.3"). */
export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}
