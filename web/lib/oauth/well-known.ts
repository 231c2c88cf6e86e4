// The well-known metadata addresses of a resource or an issuer (RFC 9728, RFC 8414), and back.

// With its path inserted after the well-known part first, then at the root of its origin.
export function wellKnownAddresses(address: string, wellKnown: string): string[] {
  const url = new URL(address);
  const root = `${url.origin}/.well-known/${wellKnown}`;
  const path = url.pathname.replace(/\/+$/, "");
  return path ? [`${root}${path}`, root] : [root];
}

// The address a metadata address was built for (the well-known part inserted after the origin);
// null for an address of another form.
export function addressOfWellKnown(address: string, wellKnown: string): string | null {
  const prefix = `/.well-known/${wellKnown}`;
  try {
    const url = new URL(address);
    if (url.pathname !== prefix && !url.pathname.startsWith(`${prefix}/`)) return null;
    return `${url.origin}${url.pathname.slice(prefix.length)}`;
  } catch {
    return null;
  }
}
