// Security requirements of OpenAPI 3 and Swagger 2 documents, resolved against their schemes.
import type { ApiKeyRef, AuthConfig, SecurityScheme } from "./model";
import { asList, asObject, asText, isObject, setOwn } from "./values";

// The scheme records as the document gives them; Swagger 2 definitions carry no `scheme`.
export function readSecuritySchemes(
  schemes: unknown, resolve: (value: unknown) => unknown, withScheme: boolean,
): Record<string, SecurityScheme> {
  const out: Record<string, SecurityScheme> = {};
  for (const [name, raw] of Object.entries(asObject(schemes))) {
    const scheme = resolve(raw);
    if (!isObject(scheme)) continue;
    setOwn(out, name, {
      type: asText(scheme.type) ?? "",
      name: asText(scheme.name),
      in: asText(scheme.in),
      scheme: withScheme ? asText(scheme.scheme) : undefined,
      description: asText(scheme.description),
    } satisfies SecurityScheme);
  }
  return out;
}

// The first scheme named by the first requirement, as the model's authentication; none when the
// list is empty or names no known scheme.
export function resolveSecurity(requirements: unknown, schemes: Record<string, SecurityScheme>): AuthConfig | undefined {
  const first = asList(requirements)[0];
  if (!isObject(first)) return undefined;
  const name = Object.keys(first)[0];
  if (name === undefined || !Object.hasOwn(schemes, name)) return undefined;
  const scheme = schemes[name];
  switch (scheme.type) {
    case "apiKey":
      return { type: "api-key", name: scheme.name, in: scheme.in };
    case "http": {
      // HTTP authentication scheme names are case-insensitive.
      const kind = scheme.scheme?.toLowerCase();
      if (kind === "bearer") return { type: "bearer" };
      if (kind === "basic") return { type: "basic" };
      return undefined;
    }
    case "oauth2":
      return { type: "oauth2" };
    default:
      return undefined;
  }
}

// What an operation's requirement list asks for: its first scheme, unless an API key scheme is
// among its requirements (one of them, or with another), which is where a key goes. A
// requirement names schemes that go together: every API key of the chosen one is sent, and its
// bearer token where it names a bearer scheme too.
function requirementAuth(requirements: unknown, schemes: Record<string, SecurityScheme>): AuthConfig | undefined {
  const first = resolveSecurity(requirements, schemes);
  const isKey = (name: string) => Object.hasOwn(schemes, name) && schemes[name].type === "apiKey";
  const isBearer = (name: string) => Object.hasOwn(schemes, name) && schemes[name].type === "http" &&
    schemes[name].scheme?.toLowerCase() === "bearer";
  const chosen = first?.type === "api-key"
    ? asList(requirements)[0]
    : asList(requirements).find((requirement) => isObject(requirement) && Object.keys(requirement).some(isKey));
  if (!isObject(chosen)) return first;
  const names = Object.keys(chosen).filter(isKey);
  const auth: AuthConfig = { type: "api-key", name: schemes[names[0]].name, in: schemes[names[0]].in };
  const keys = names.flatMap((scheme): ApiKeyRef[] => {
    const { name, in: place } = schemes[scheme];
    return name !== undefined && place !== undefined ? [{ scheme, name, in: place }] : [];
  });
  const withKeys = keys.length > 1 ? { ...auth, keys } : auth;
  return Object.keys(chosen).some(isBearer) ? { ...withKeys, bearer: true } : withKeys;
}

// An operation's own requirement list when it has one, else the document's. An own list that
// names no usable scheme (an empty one among them) is "none", which the document's does not replace.
export function operationAuth(
  operation: Record<string, unknown>, schemes: Record<string, SecurityScheme>, documentRequirements: unknown,
): AuthConfig | undefined {
  if (!("security" in operation)) return requirementAuth(documentRequirements, schemes);
  return requirementAuth(operation.security, schemes) ?? { type: "none" };
}
