"use client";
import { useEffect, useState } from "react";
import { inLaterFrame } from "@/lib/frame-steps";
import { headOf } from "./text-preview";

// What the first frame draws of a long preview: more than its box shows at once.
export const FIRST_DRAWN_CHARACTERS = 16 * 1024;

// A preview's text as it is drawn: a long one first by its first characters, the whole in a later
// frame (each long preview of the page in a frame of its own), so that laying it out never shares
// a stretch with the rest of the page's work.
export function useStagedText(shown: string): string {
  const [whole, setWhole] = useState<string | null>(null);
  const long = shown.length > FIRST_DRAWN_CHARACTERS;
  useEffect(() => {
    if (!long) return;
    return inLaterFrame(() => setWhole(shown));
  }, [shown, long]);
  if (!long || whole === shown) return shown;
  return headOf(shown, FIRST_DRAWN_CHARACTERS);
}
