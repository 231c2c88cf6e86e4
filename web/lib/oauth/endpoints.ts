// Addresses taken from metadata are used only when they are https, or http on this machine.

export function isLoopbackHost(hostname: string): boolean {
  return hostname === "localhost" || hostname === "[::1]" || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(hostname);
}

export function isAllowedEndpoint(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.username || url.password) return false;
  return url.protocol === "https:" || (url.protocol === "http:" && isLoopbackHost(url.hostname));
}

// The address when it may be used; otherwise throws, naming what it was for.
export function checkedEndpoint(address: unknown, what: string): string {
  if (typeof address !== "string" || address === "") throw new Error(`The ${what} is missing`);
  if (!isAllowedEndpoint(address)) {
    let shown = address;
    try {
      const url = new URL(address);
      shown = `${url.protocol}//${url.host}${url.pathname}`;
    } catch {
      // not an address at all: shown as given
    }
    throw new Error(`The ${what} ${shown} is not https or a loopback http address`);
  }
  return address;
}
