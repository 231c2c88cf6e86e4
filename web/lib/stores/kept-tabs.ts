import { deleteSecret, getSecret, setSecret } from "@/lib/bridge/secrets";
import { isRecord } from "@/lib/is-record";
import type { ProjectAuth, ProjectRecord, ProjectTab } from "./project-tabs";

// The open tabs kept across a reload of the page the studio makes itself (the strict policy's),
// so that they open again after it. As for the recent list, the plain fields stay in the page's
// storage (the session's: a reload keeps it) and the secret values and tokens go to the
// credential store; both are let go once the next page has read them.

export const KEPT_TABS_KEY = "marrowdesk_tabs_kept_for_reload";

export interface KeptTab {
  project: ProjectRecord;
  auth: Pick<ProjectAuth, "jwtToken" | "apiKey">;
  // Whether it was connected (or connecting): such tabs connect again.
  connect: boolean;
  active: boolean;
}

type KeptSecrets = Pick<ProjectRecord, "env" | "headers"> & { auth: KeptTab["auth"] };

export function keepTabsForReload(tabs: ProjectTab[], activeTabId: string | null): Promise<void> {
  const plain = tabs.map(({ project: { env: _env, headers: _headers, ...project }, isConnected, isConnecting, id }) =>
    ({ project, connect: isConnected || isConnecting, active: id === activeTabId }));
  const secrets: KeptSecrets[] = tabs.map(({ project, auth }) => ({
    env: project.env, headers: project.headers, auth: { jwtToken: auth.jwtToken, apiKey: auth.apiKey },
  }));
  sessionStorage.setItem(KEPT_TABS_KEY, JSON.stringify(plain));
  return setSecret(KEPT_TABS_KEY, JSON.stringify(secrets));
}

function parsedList(text: string | null): unknown[] {
  try {
    const list: unknown = text === null ? [] : JSON.parse(text);
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

// The tabs kept by the page before, once: reading them lets them go. Secrets the credential store
// did not keep (where it refused) are missing, as they are from the recent list then.
export function takeKeptTabs(): KeptTab[] {
  const plain = parsedList(sessionStorage.getItem(KEPT_TABS_KEY));
  const secrets = parsedList(getSecret(KEPT_TABS_KEY));
  sessionStorage.removeItem(KEPT_TABS_KEY);
  if (getSecret(KEPT_TABS_KEY) !== null) void deleteSecret(KEPT_TABS_KEY).catch(() => {});
  const kept: KeptTab[] = [];
  plain.forEach((entry, index) => {
    const project = isRecord(entry) ? entry.project : undefined;
    if (!isRecord(entry) || !isRecord(project) || typeof project.path !== "string" || typeof project.name !== "string") return;
    const secret = secrets.length === plain.length && isRecord(secrets[index]) ? (secrets[index] as KeptSecrets) : null;
    const record = { ...project } as unknown as ProjectRecord;
    if (isRecord(secret?.env)) record.env = secret.env;
    if (isRecord(secret?.headers)) record.headers = secret.headers;
    kept.push({ project: record, auth: isRecord(secret?.auth) ? secret.auth : {}, connect: entry.connect === true, active: entry.active === true });
  });
  return kept;
}
