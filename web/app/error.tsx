"use client";
import { Button } from "@/components/ui";

// The route's error boundary: the error's message and a way to draw the route again.
export default function ErrorScreen({ error, reset }: { error: Error; reset: () => void }) {
  return (
    <main className="flex min-h-[60vh] flex-col items-center justify-center gap-3 p-8 text-center">
      <h1 className="text-3xl font-semibold">Error</h1>
      <h2 className="text-lg font-medium">Something went wrong</h2>
      <p className="max-w-md text-sm text-muted">{error?.message || "An unexpected error occurred"}</p>
      <Button variant="primary" onClick={reset}>Try Again</Button>
    </main>
  );
}
