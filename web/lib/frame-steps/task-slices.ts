// Work over many items in slices of the page's time: after each slice the page answers (input,
// drawing) before the next one runs.

const SLICE_MS = 8;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Hands each item of `items` to `use`, a slice at a time; resolves once all are used, rejects with
// what `items` or `use` threw.
export async function eachInSlices<T>(items: Iterable<T>, use: (item: T) => void): Promise<void> {
  let sliceStart = performance.now();
  for (const item of items) {
    use(item);
    if (performance.now() - sliceStart >= SLICE_MS) {
      await nextTask();
      sliceStart = performance.now();
    }
  }
}
