/**
 * One run's facts. Handlers read and write this record directly, so pieces
 * arriving in quick succession see each other's effects before a render.
 */
export interface RunRecord {
  /** Counts runs; a deferred retry belongs to the run it was made for. */
  serial: number;
  streaming: boolean;
  stopped: boolean;
  requestId: string;
  result: string;
  actionId: string;
  input: string;
  startedAt: number;
  completedAt: number;
}

export const noRun: RunRecord = {
  serial: 0,
  streaming: false,
  stopped: false,
  requestId: "",
  result: "",
  actionId: "",
  input: "",
  startedAt: 0,
  completedAt: 0,
};
