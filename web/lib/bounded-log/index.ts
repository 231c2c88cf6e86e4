export { appendBounded, emptyLog, heldTextBytes } from "./bounded-log";
export type { BoundedLog, LogLimits } from "./bounded-log";
