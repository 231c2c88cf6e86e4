const LONG_TOKEN = 48;
const SHORT_SHOWN_AT_MOST = 4;

// A preview that gives away little: long tokens show their first 20 and last 10 characters,
// short ones at most a quarter of their length, never more than 4 characters.
export function maskToken(token: string): string {
  if (token.length >= LONG_TOKEN) return `${token.slice(0, 20)}...${token.slice(-10)}`;
  return `${token.slice(0, Math.min(SHORT_SHOWN_AT_MOST, Math.floor(token.length / 4)))}...`;
}
