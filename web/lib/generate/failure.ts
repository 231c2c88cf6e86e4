// The text a screen shows for a failure: its message when it carries one, else the screen's own.
import { errorText } from "@/lib/bridge";

export function failureText(error: unknown, fallback: string): string {
  if (error === undefined || error === null) return fallback;
  return errorText(error) || fallback;
}
