// Random ids for the records of one import: up to nine base-36 characters of a random fraction.
// A draw that is empty or already used within the import is drawn again.

export type IdSource = () => string;

export function createIdSource(random: () => number = Math.random): IdSource {
  const used = new Set<string>();
  return () => {
    for (;;) {
      const id = random().toString(36).substring(2, 11);
      if (id && !used.has(id)) {
        used.add(id);
        return id;
      }
    }
  };
}
