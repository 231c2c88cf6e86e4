// Steps that each draw something large, one a frame: a step runs once the page has drawn the frame
// after the step before it, so no single stretch of the page holds two of them.

type Step = () => void;

const queue: Step[] = [];
let waiting = false;

const afterNextFrame = (run: () => void) => requestAnimationFrame(() => setTimeout(run, 0));

function runNext(): void {
  const step = queue.shift();
  if (!step) {
    waiting = false;
    return;
  }
  step();
  afterNextFrame(runNext);
}

// Queues `step` after the frames of those queued before it; the answer takes it back out.
export function inLaterFrame(step: Step): () => void {
  queue.push(step);
  if (!waiting) {
    waiting = true;
    afterNextFrame(runNext);
  }
  return () => {
    const index = queue.indexOf(step);
    if (index >= 0) queue.splice(index, 1);
  };
}

export { eachInSlices } from "./task-slices";
