"use client";

export default function ErrorView({ error, reset }: { error: Error; reset: () => void }) {
  return (
    <main className="p-8">
      <h1 className="text-2xl font-semibold">Something went wrong</h1>
      <p className="mt-2 text-muted">{error.message}</p>
      <button className="mt-4 rounded border px-3 py-1" onClick={reset}>Try again</button>
    </main>
  );
}
