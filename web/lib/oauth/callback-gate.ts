import type { OAuthCallbackParams } from "@/lib/bridge";

// The backend delivers one return three ways (its event, the window event, the stored entry):
// the gate admits each callback once per page. It is marked before any wait, so a copy that
// arrives while the first is being exchanged is turned away too.
export function createCallbackGate() {
  const seen = new Set<string>();
  return {
    admit(callback: OAuthCallbackParams): boolean {
      const key = JSON.stringify([callback.code, callback.state, callback.error, callback.error_description]);
      if (seen.has(key)) {
        console.log("[Global OAuth Handler] Already processed this callback, skipping");
        return false;
      }
      seen.add(key);
      return true;
    },
  };
}
