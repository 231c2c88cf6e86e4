import { errorText, invoke, isDesktopShell } from "@/lib/bridge/shell";
import { CONSOLE_PATHS, withBase } from "@/lib/cloud/cloud-service";

// The one home of the remote addresses and keys the interface uses.
//
// The cloud API, console and gateway addresses are studio-store settings (a stored value wins over
// these build defaults). The rest come from the shell's settings record, read once at start;
// outside the shell the build defaults apply. An empty value leaves its feature silent.

const env = (value: string | undefined) => value ?? "";

export const buildDefaults = {
  cloudApiUrl: env(process.env.NEXT_PUBLIC_CLOUD_API_URL),
  consoleUrl: env(process.env.NEXT_PUBLIC_CONSOLE_URL),
  gatewayUrl: env(process.env.NEXT_PUBLIC_GATEWAY_URL),
};

// The console's sign-in page, below the console address.
export const defaultConsoleSignInUrl = () =>
  buildDefaults.consoleUrl ? withBase(buildDefaults.consoleUrl, CONSOLE_PATHS.signIn) : "";

export interface ServiceSettings {
  mcpRegistryUrl: string;
  textToSpeechBaseUrl: string;
  analyticsKey: string;
  analyticsHost: string;
  documentationUrl: string;
  supportEmail: string;
  footerText: string;
  releasePageUrl: string;
  releaseApiUrl: string;
  importExampleBaseUrl: string;
  // The provider's outside pages that the settings page links to.
  tutorialsUrl: string;
  blogUrl: string;
  sourceRepositoryUrl: string;
  communityChatUrl: string;
  twitterUrl: string;
  linkedInUrl: string;
  pricingUrl: string;
  modelListUrl: string;
  // The text-to-speech provider's page for getting an API key.
  textToSpeechKeyPageUrl: string;
}

const fromBuild = (): ServiceSettings => ({
  mcpRegistryUrl: env(process.env.NEXT_PUBLIC_MCP_REGISTRY_URL),
  textToSpeechBaseUrl: env(process.env.NEXT_PUBLIC_TEXT_TO_SPEECH_BASE_URL),
  analyticsKey: env(process.env.NEXT_PUBLIC_ANALYTICS_KEY),
  analyticsHost: env(process.env.NEXT_PUBLIC_ANALYTICS_HOST),
  documentationUrl: env(process.env.NEXT_PUBLIC_DOCUMENTATION_URL),
  supportEmail: env(process.env.NEXT_PUBLIC_SUPPORT_EMAIL),
  footerText: env(process.env.NEXT_PUBLIC_FOOTER_TEXT),
  releasePageUrl: env(process.env.NEXT_PUBLIC_RELEASE_PAGE_URL),
  releaseApiUrl: env(process.env.NEXT_PUBLIC_RELEASE_API_URL),
  importExampleBaseUrl: env(process.env.NEXT_PUBLIC_IMPORT_EXAMPLE_BASE_URL),
  tutorialsUrl: env(process.env.NEXT_PUBLIC_TUTORIALS_URL),
  blogUrl: env(process.env.NEXT_PUBLIC_BLOG_URL),
  sourceRepositoryUrl: env(process.env.NEXT_PUBLIC_SOURCE_REPOSITORY_URL),
  communityChatUrl: env(process.env.NEXT_PUBLIC_COMMUNITY_CHAT_URL),
  twitterUrl: env(process.env.NEXT_PUBLIC_TWITTER_URL),
  linkedInUrl: env(process.env.NEXT_PUBLIC_LINKEDIN_URL),
  pricingUrl: env(process.env.NEXT_PUBLIC_PRICING_URL),
  modelListUrl: env(process.env.NEXT_PUBLIC_MODEL_LIST_URL),
  textToSpeechKeyPageUrl: env(process.env.NEXT_PUBLIC_TEXT_TO_SPEECH_KEY_PAGE_URL),
});

// The shell operation that answers the settings record's web-interface section.
export const SERVICE_SETTINGS_OPERATION = "plugin:interface|settings";

let current: ServiceSettings = fromBuild();
let loading: Promise<void> | null = null;

// The settings in use: the shell's once loaded, else the build defaults.
export function serviceSettings(): ServiceSettings {
  return current;
}

async function load(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const answered = await invoke<Partial<Record<keyof ServiceSettings, unknown>>>(SERVICE_SETTINGS_OPERATION);
    const next = { ...current };
    for (const key of Object.keys(next) as Array<keyof ServiceSettings>) {
      const value = answered?.[key];
      if (typeof value === "string") next[key] = value;
    }
    current = next;
  } catch (error) {
    console.warn("[Services] Failed to read the shell's service settings; using the build defaults:", errorText(error));
  }
}

// Reads the shell's settings once; later calls share the first read. Never rejects.
export function loadServiceSettings(): Promise<void> {
  if (!loading) loading = load();
  return loading;
}
