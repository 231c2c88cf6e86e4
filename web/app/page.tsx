"use client";
import { onDemandPart } from "@/components/shared/on-demand";

// The canvas is left out of the start screen's first script.
const CanvasPage = onDemandPart(() => import("@/components/canvas").then((m) => m.CanvasPage));

export default function HomePage() {
  return <CanvasPage />;
}
