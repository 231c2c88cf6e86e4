// Names a stage of the page's own work on the performance timeline (`performance.measure`), so
// that a benchmark can read where a large reply's time goes. Only the latest of each name is
// kept, so the timeline never grows with the calls.
export function measured<T>(name: string, work: () => T): T {
  if (typeof performance === "undefined" || typeof performance.measure !== "function") return work();
  const start = performance.now();
  try {
    return work();
  } finally {
    performance.clearMeasures(name);
    performance.measure(name, { start, end: performance.now() });
  }
}

// The same for work that ends later: its time from start to end, the page's other work included.
export async function measuredAsync<T>(name: string, work: () => Promise<T>): Promise<T> {
  if (typeof performance === "undefined" || typeof performance.measure !== "function") return work();
  const start = performance.now();
  try {
    return await work();
  } finally {
    performance.clearMeasures(name);
    performance.measure(name, { start, end: performance.now() });
  }
}
