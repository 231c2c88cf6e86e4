// The heading of a page; pages not built yet show only this.
export function RouteHeading({ title }: { title: string }) {
  return (
    <main className="p-8">
      <h1 className="text-2xl font-semibold">{title}</h1>
    </main>
  );
}
