import { useLayoutEffect, type RefObject } from "react";

// The engine frees what the page let go at a collection of its whole heap, which it starts when the
// heap has grown enough since the last one: a page that goes quiet after a large part of it went
// can hold that part for minutes. A large buffer that is never written takes no memory but counts
// as the heap's growth, and a few of them, a moment apart, bring that collection on.
const NUDGE_BYTES = 256 * 2 ** 20;
const NUDGES = 12;
const NUDGE_GAP_MS = 250;

// The last nudge's buffer, held until the next one so that it is not optimised away.
let nudge: ArrayBuffer | null = null;

function nudgeCollection(left: number): void {
  nudge = null;
  if (left === 0) return;
  try {
    nudge = new ArrayBuffer(NUDGE_BYTES);
  } catch {
    return;
  }
  setTimeout(() => nudgeCollection(left - 1), NUDGE_GAP_MS);
}

// When a component that holds a large part of the page goes (`large` while it is shown), the
// collector is nudged to take that part back. A text field in `holder` that has the focus gives it
// up: the web view sends no focusout for an element it removes, and the page's event layer holds
// the last focused text field (and through it all that went with it) until one comes; the blur's
// own focusout comes while that layer takes no events (its commit), so one is sent once the
// component has gone.
export function useCollectedWhenGone(holder: RefObject<HTMLElement | null>, large: boolean): void {
  useLayoutEffect(() => () => {
    // Read as the component goes: a layout effect's cleanup runs before its elements are removed.
    const box = holder.current;
    const focused = document.activeElement;
    if (box && focused instanceof HTMLElement && box.contains(focused)) {
      focused.blur();
      setTimeout(focusLeft);
    }
    if (large) setTimeout(() => nudgeCollection(NUDGES), NUDGE_GAP_MS);
  }, [holder, large]);
}

function focusLeft(): void {
  document.body.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
}
