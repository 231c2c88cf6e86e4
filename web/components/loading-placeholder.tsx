// The full-window placeholder shown until the interface has started.
export function LoadingPlaceholder() {
  return (
    <div className="fixed inset-0 flex flex-col items-center justify-center gap-4" role="status">
      <div className="h-10 w-10 animate-spin rounded-full border-4 border-muted border-t-accent" />
      <p className="text-sm text-muted">Loading...</p>
    </div>
  );
}
