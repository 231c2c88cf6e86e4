import Link from "next/link";

// Shown for a route that does not exist.
export default function NotFound() {
  return (
    <main className="flex min-h-[60vh] flex-col items-center justify-center gap-3 p-8 text-center">
      <h1 className="text-5xl font-semibold">404</h1>
      <h2 className="text-lg font-medium">Page not found</h2>
      <Link href="/" className="rounded-md bg-accent px-4 py-2 text-sm font-medium text-white hover:bg-accent/90">Go Home</Link>
    </main>
  );
}
