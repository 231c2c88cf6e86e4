"use client";
import { CanvasPage } from "@/components/canvas";

export default function HomePage() {
  return <CanvasPage />;
}
