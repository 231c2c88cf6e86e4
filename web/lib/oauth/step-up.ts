// A server that refuses a token for want of scope (403 insufficient_scope) asks for a sign-in
// with more permission: the next sign-in asks for the scopes held together with those the
// refusal names. A token of that sign-in refused the same way again is said once, and no further
// sign-in is asked for.
import type { Refusal } from "./challenge";
import type { OAuthProjectAuth, OAuthState, ScopeStepUp } from "./types";

// The lists joined in order, each scope once.
export function unionScopes(...lists: ReadonlyArray<readonly string[] | null | undefined>): string[] {
  const joined = new Set<string>();
  for (const list of lists) for (const scope of list ?? []) if (scope) joined.add(scope);
  return [...joined];
}

// The scopes of the token held: those the token endpoint said it granted, else those asked for.
export function heldScopes(state: OAuthState | null | undefined): string[] {
  const granted = state?.currentToken?.scope;
  if (typeof granted === "string" && granted.trim()) return granted.split(" ").filter(Boolean);
  return [...(state?.selectedScopes ?? [])];
}

// What a new refusal for want of scope makes of the tab's step-up.
export function nextStepUp(previous: ScopeStepUp | null | undefined, refusal: Refusal): ScopeStepUp {
  if (previous?.refusedAgain) return previous;
  if (previous?.signedInWith) {
    const asked = new Set(previous.signedInWith);
    if (refusal.scopes.every((scope) => asked.has(scope))) return { ...previous, refusedAgain: true };
    return { scopes: refusal.scopes, signedInWith: null, refusedAgain: false };
  }
  return { scopes: unionScopes(previous?.scopes, refusal.scopes), signedInWith: null, refusedAgain: false };
}

// A step-up the user has still to sign in for.
export function pendingStepUp(auth: Pick<OAuthProjectAuth, "scopeStepUp"> | null | undefined): ScopeStepUp | null {
  const stepUp = auth?.scopeStepUp;
  return stepUp && !stepUp.signedInWith && !stepUp.refusedAgain ? stepUp : null;
}

// The scopes a step-up sign-in asks for.
export function stepUpScopes(state: OAuthState | null | undefined, stepUp: ScopeStepUp): string[] {
  return unionScopes(heldScopes(state), stepUp.scopes);
}

// The permission named to the user: what the refusals asked for beyond the token held.
export function missingScopes(state: OAuthState | null | undefined, stepUp: ScopeStepUp): string[] {
  const held = new Set(heldScopes(state));
  const missing = stepUp.scopes.filter((scope) => !held.has(scope));
  return missing.length ? missing : stepUp.scopes;
}

const named = (scopes: string[]) => (scopes.length ? scopes.join(" ") : "more than the token holds");

export function stepUpText(state: OAuthState | null | undefined, stepUp: ScopeStepUp): string {
  if (stepUp.refusedAgain) {
    return `The server refused the token of the new sign-in for want of the permission ${named(missingScopes(state, stepUp))} again: the authorization server did not grant it, and the studio does not ask again.`;
  }
  return `The server asks for more permission: ${named(missingScopes(state, stepUp))}. Sign in again on the Authentication page to grant it; the sign-in asks for ${named(stepUpScopes(state, stepUp))}.`;
}
