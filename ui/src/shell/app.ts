import { invoke } from "./invoke";

/** The application's version ("0.4.4"). */
export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}
