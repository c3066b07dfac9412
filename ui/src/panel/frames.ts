/** Resolves once `count` frames have begun: after two, the frame of the changes made before is painted. */
export function frames(count: number): Promise<void> {
  return new Promise((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}

/**
 * Resolves once the changes made before have been painted: the next frame begins and paints them,
 * and a task queued as it begins runs once that frame is done. A frame sooner than `frames(2)`.
 */
export function painted(): Promise<void> {
  return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
}
