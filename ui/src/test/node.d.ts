// The little of Node that tests use to reach native test programs; the page
// itself never runs under Node, so the full Node types are not installed.
declare module "node:child_process" {
  interface SpawnSyncResult {
    status: number | null;
    stdout: string;
    stderr: string;
    error?: Error;
  }
  export function spawnSync(command: string, options: { input: string; encoding: "utf8" }): SpawnSyncResult;
}

declare const process: { env: Record<string, string | undefined> };
