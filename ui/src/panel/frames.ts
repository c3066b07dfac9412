/** Resolves once `count` frames have begun: after two, the frame of the changes made before is painted. */
export function frames(count: number): Promise<void> {
  return new Promise((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}
