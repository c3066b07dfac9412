import { channel } from "./native";

interface Reply {
  ok?: unknown;
  err?: unknown;
}

/**
 * Calls a command of the application, or a shell operation named
 * "plugin:<family>|<operation>". Resolves with the JSON result; rejects with
 * the error text.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  let raw: string;
  try {
    raw = await channel().post(JSON.stringify({ cmd, args }));
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  const reply = JSON.parse(raw) as Reply;
  if ("err" in reply) throw typeof reply.err === "string" ? reply.err : JSON.stringify(reply.err);
  return reply.ok as T;
}
