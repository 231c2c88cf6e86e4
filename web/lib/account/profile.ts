import { CLOUD_API_PATHS, cloudHeaders, withBase } from "@/lib/cloud/cloud-service";
import type { CloudUser } from "@/lib/stores";

// The signed-in user as the profile reply gives it.
export function profileUser(data: Record<string, unknown>): CloudUser {
  return {
    id: data.id as string,
    email: data.email as string,
    firstName: data.firstName as string | undefined,
    lastName: data.lastName as string | undefined,
    organizations: (Array.isArray(data.organizations) ? data.organizations : []) as CloudUser["organizations"],
  };
}

// GET the profile of the token's user from a cloud API base.
export function requestProfile(base: string, token: string): Promise<Response> {
  return fetch(withBase(base, CLOUD_API_PATHS.profile), { headers: cloudHeaders(token) });
}

// The id of an organization entry of a user: profiles list ids, other replies records.
export function organizationId(entry: unknown): string | undefined {
  if (typeof entry === "string") return entry;
  if (entry && typeof entry === "object") {
    const { id, _id } = entry as { id?: unknown; _id?: unknown };
    const value = id ?? _id;
    return typeof value === "string" ? value : undefined;
  }
  return undefined;
}

const initial = (text: string | undefined) => (text ? text.charAt(0).toUpperCase() : "");

export function userInitials(user: Pick<CloudUser, "firstName" | "lastName" | "email">): string {
  const both = initial(user.firstName) + initial(user.lastName);
  return both || initial(user.email);
}

export function userDisplayName(user: Pick<CloudUser, "firstName" | "lastName" | "email">): string {
  if (user.firstName || user.lastName) return `${user.firstName ?? ""} ${user.lastName ?? ""}`.trim();
  return user.email;
}
