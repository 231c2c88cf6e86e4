import http from "node:http";

// The backend's "http_proxy" command, played by a real request from the test process: what a
// page cannot reach directly, the backend reaches for it.
export function proxyRequest(args: Record<string, unknown>): Promise<{ status: number; body: string }> {
  const url = new URL(args.url as string);
  const body = (args.body as string | null) ?? null;
  return new Promise((resolve, reject) => {
    const request = http.request(
      url,
      { method: args.method as string, headers: (args.headers as Record<string, string>) ?? {} },
      (response) => {
        const chunks: Buffer[] = [];
        response.on("data", (chunk: Buffer) => chunks.push(chunk));
        response.on("end", () => resolve({ status: response.statusCode ?? 0, body: Buffer.concat(chunks).toString("utf8") }));
      },
    );
    request.on("error", reject);
    request.end(body ?? undefined);
  });
}

// Where a loopback address redirects to, without following it.
export function redirectTarget(address: string): Promise<string | null> {
  return new Promise((resolve, reject) => {
    http
      .get(address, (response) => {
        response.resume();
        resolve(response.headers.location ?? null);
      })
      .on("error", reject);
  });
}
