// Whether an error text speaks of missing or refused credentials.

const AUTH_PATTERNS = [
  /\boauth\b/, /\bjwt\b/, /jwt.*(expired|invalid|missing)/, /\b401\b/, /\b403\b/, /\bunauthorized\b/,
  /\bunauthenticated\b/, /not\s+authenticated/, /authentication\s+(failed|error|required)/, /access\s+denied/,
  /token\s+(expired|invalid|missing|required)/, /(invalid|expired|missing)\s+token/, /auth(orization)?\s+token/,
  /api\s*key\s+(invalid|missing|required|expired)/, /(invalid|missing|required)\s+api\s*key/, /invalid\s+credentials/,
  /credentials\s+(expired|invalid|missing)/,
];

export function isAuthError(message: string): boolean {
  const text = message.toLowerCase();
  return AUTH_PATTERNS.some((pattern) => pattern.test(text));
}
