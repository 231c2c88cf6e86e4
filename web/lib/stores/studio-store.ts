import { create } from "zustand";
import { deleteSecret, getSecret, setSecret } from "@/lib/bridge/secrets";
import { withBase } from "@/lib/cloud/cloud-service";
import { GATEWAY_PATHS } from "@/lib/cloud/model-gateway";
import { buildDefaults, defaultConsoleSignInUrl } from "@/lib/config/services";
import { DEFAULT_MODEL, FALLBACK_MODELS, getProviders, type ModelAccess, type ModelInfo } from "./model-catalogue";
import { readJsonSetting, readSetting, removeSetting, writeSetting } from "./storage";
import { redactSecrets } from "@/lib/redaction";

// The interface's global store of settings and working state. Plain settings live in local storage,
// one key each; secrets in the credential store under the same key names.

export const STUDIO_KEYS = {
  models: "quellwork_models",
  modelsTimestamp: "quellwork_models_timestamp",
  currentModel: "current_model",
  guardrails: "chat_guardrails_enabled",
  renderUiWidgets: "chat_render_ui_widgets",
  renderTextResponse: "chat_render_text_response",
  strictMode: "chat_strict_mode",
  cursorHover: "chat_cursor_hover",
  cursorTouch: "chat_cursor_touch",
  cursorInputMode: "chat_cursor_input_mode",
  timezone: "chat_timezone",
  systemPrompt: "chat_system_prompt",
  temperature: "chat_temperature",
  toolApproval: "chat_tool_approval",
  gatewayUrl: "gateway_url",
  gatewayApiKey: "gateway_api_key",
  jwtToken: "mcp_jwt_token",
  apiKey: "mcp_api_key",
  elevenLabsKey: "mcp_elevenlabs_key",
  oauthState: "mcp_oauth_state",
  cloudUser: "tinselgate_user",
  cloudToken: "tinselgate_jwt_token",
  cloudRefreshToken: "tinselgate_refresh_token",
  cloudApiKey: "tinselgate_api_key",
  cloudApiUrl: "tinselgate_api_url",
  cloudAuthUrl: "tinselgate_auth_url",
  currentOrganization: "tinselgate_current_org_id",
} as const;

// The keys whose values are secrets: never in local or session storage.
export const STUDIO_SECRET_KEYS: readonly string[] = [
  STUDIO_KEYS.gatewayApiKey, STUDIO_KEYS.jwtToken, STUDIO_KEYS.apiKey, STUDIO_KEYS.elevenLabsKey,
  STUDIO_KEYS.oauthState, STUDIO_KEYS.cloudToken, STUDIO_KEYS.cloudRefreshToken, STUDIO_KEYS.cloudApiKey,
];

export const DEFAULT_SYSTEM_PROMPT = "You are a helpful assistant with access to MCP tools.";
export const DEFAULT_TEMPERATURE = 0.7;
const PING_HISTORY_LIMIT = 10;

export type StrictMode = "strict" | "permissive";
export type LoadingFlag = "tools" | "resources" | "prompts" | "chat";
export type StudioAccessErrorCode =
  | "STUDIO_ACCESS_DENIED" | "USER_LIMIT_EXCEEDED" | "CREDITS_EXHAUSTED" | "HARD_LIMIT_REACHED" | "MODEL_NOT_ALLOWED";

export interface StudioAccessErrorState {
  isOpen: boolean;
  errorCode: StudioAccessErrorCode;
  errorMessage: string;
  details?: unknown;
  onClose?: () => void;
  onRetry?: () => void;
}

export interface StudioUsageStatus extends ModelAccess {
  [field: string]: unknown;
}

export interface CloudOrganization {
  id: string;
  name: string;
  [field: string]: unknown;
}

export interface CloudUser {
  id: string;
  email: string;
  firstName?: string;
  lastName?: string;
  organizations: CloudOrganization[];
}

export interface OAuthStateRecord {
  authServerUrl: string | null;
  resourceMetadata: unknown;
  authServerMetadata: unknown;
  clientRegistration: unknown;
  currentToken: unknown;
  selectedScopes: string[];
  [field: string]: unknown;
}

export interface ConnectionStatus {
  connected: boolean;
  status: string;
  [field: string]: unknown;
}

export interface CursorCapabilities {
  hover: boolean;
  touch: boolean;
}

type Item = Record<string, unknown>;

interface StudioFields {
  connection: ConnectionStatus;
  currentTab: string;
  tools: Item[];
  resources: Item[];
  prompts: Item[];
  models: ModelInfo[];
  modelsLoading: boolean;
  modelsLastFetched: number | null;
  chatMessages: Item[];
  currentModel: string;
  currentFile: unknown;
  guardrailsEnabled: boolean;
  renderUiWidgets: boolean;
  renderTextResponse: boolean;
  strictMode: StrictMode;
  cursorCapabilities: CursorCapabilities;
  chatTimezone: string;
  chatSystemPrompt: string;
  chatTemperature: number;
  chatToolApproval: boolean;
  gatewayUrl: string;
  gatewayApiKey: string | null;
  jwtToken: string | null;
  apiKey: string | null;
  elevenLabsApiKey: string | null;
  oauthState: OAuthStateRecord;
  tinselGateUser: CloudUser | null;
  tinselGateToken: string | null;
  tinselGateRefreshToken: string | null;
  tinselGateLoading: boolean;
  tinselGateApiUrl: string;
  tinselGateAuthUrl: string;
  organizations: CloudOrganization[];
  currentOrganizationId: string | null;
  deployableProjects: Item[];
  pingHistory: Item[];
  healthChecks: Item[];
  loading: Record<LoadingFlag, boolean>;
  studioAccessError: StudioAccessErrorState | null;
  studioUsageStatus: StudioUsageStatus | null;
  isHydrated: boolean;
}

export interface StudioStore extends StudioFields {
  setConnection: (connection: ConnectionStatus) => void;
  setCurrentTab: (tab: string) => void;
  setTools: (tools: Item[]) => void;
  setResources: (resources: Item[]) => void;
  setPrompts: (prompts: Item[]) => void;
  addChatMessage: (message: Item) => void;
  clearChat: () => void;
  setCurrentModel: (model: string) => void;
  setCurrentFile: (file: unknown) => void;
  setGuardrailsEnabled: (on: boolean) => void;
  setRenderUiWidgets: (on: boolean) => void;
  setRenderTextResponse: (on: boolean) => void;
  setStrictMode: (mode: StrictMode) => void;
  setCursorCapabilities: (flags: Partial<CursorCapabilities>) => void;
  setChatTimezone: (zone: string) => void;
  setChatSystemPrompt: (prompt: string) => void;
  setChatTemperature: (temperature: number) => void;
  setChatToolApproval: (on: boolean) => void;
  setGatewayUrl: (url: string) => void;
  setGatewayApiKey: (key: string | null) => void;
  setJwtToken: (token: string | null) => void;
  setApiKey: (key: string | null) => void;
  setElevenLabsApiKey: (key: string | null) => void;
  setOAuthState: (fields: Partial<OAuthStateRecord>) => void;
  setTinselgateAuth: (token: string, user: CloudUser, refreshToken?: string) => void;
  clearTinselgateAuth: () => void;
  setTinselgateApiUrl: (url: string) => void;
  setTinselgateAuthUrl: (url: string) => void;
  setOrganizations: (organizations: CloudOrganization[]) => void;
  setCurrentOrganizationId: (id: string | null) => void;
  setDeployableProjects: (projects: Item[]) => void;
  addPingResult: (result: Item) => void;
  setHealthChecks: (checks: Item[]) => void;
  setLoading: (name: LoadingFlag, on: boolean) => void;
  setStudioAccessError: (error: StudioAccessErrorState | null) => void;
  hydrate: () => void;
  fetchModels: () => Promise<void>;
  getModelById: (id: string) => ModelInfo | undefined;
  getProviders: (models?: ModelInfo[]) => string[];
}

const clampTemperature = (t: number) => Math.min(2, Math.max(0, t));

const systemTimezone = () => {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
};

const emptyOAuthState = (): OAuthStateRecord => ({
  authServerUrl: null,
  resourceMetadata: null,
  authServerMetadata: null,
  clientRegistration: null,
  currentToken: null,
  selectedScopes: [],
});

const startFields = (): StudioFields => ({
  connection: { connected: false, status: "connecting" },
  currentTab: "tools",
  tools: [],
  resources: [],
  prompts: [],
  models: FALLBACK_MODELS,
  modelsLoading: false,
  modelsLastFetched: null,
  chatMessages: [],
  currentModel: DEFAULT_MODEL,
  currentFile: null,
  guardrailsEnabled: true,
  renderUiWidgets: true,
  renderTextResponse: true,
  strictMode: "strict",
  cursorCapabilities: { hover: true, touch: false },
  chatTimezone: systemTimezone(),
  chatSystemPrompt: DEFAULT_SYSTEM_PROMPT,
  chatTemperature: DEFAULT_TEMPERATURE,
  chatToolApproval: false,
  gatewayUrl: buildDefaults.gatewayUrl,
  gatewayApiKey: null,
  jwtToken: null,
  apiKey: null,
  elevenLabsApiKey: null,
  oauthState: emptyOAuthState(),
  tinselGateUser: null,
  tinselGateToken: null,
  tinselGateRefreshToken: null,
  tinselGateLoading: false,
  tinselGateApiUrl: buildDefaults.cloudApiUrl,
  tinselGateAuthUrl: defaultConsoleSignInUrl(),
  organizations: [],
  currentOrganizationId: null,
  deployableProjects: [],
  pingHistory: [],
  healthChecks: [],
  loading: { tools: false, resources: false, prompts: false, chat: false },
  studioAccessError: null,
  studioUsageStatus: null,
  isHydrated: false,
});

// Secret writes settle on their own: the credential cache logs a refusal and keeps the value.
const settle = (write: Promise<void>) => void write.catch(() => {});
// A secret setter's value: an empty one removes the key.
function writeSecretValue(key: string, value: string | null): string | null {
  if (value) settle(setSecret(key, value));
  else settle(deleteSecret(key));
  return value || null;
}


function readCachedModels(): ModelInfo[] | null {
  const text = readSetting(STUDIO_KEYS.models);
  if (text === null) return null;
  try {
    const parsed = JSON.parse(text);
    return Array.isArray(parsed) && parsed.length > 0 ? (parsed as ModelInfo[]) : null;
  } catch (error) {
    console.warn("Failed to load cached models:", error);
    return null;
  }
}

function readOAuthState(): OAuthStateRecord | null {
  const text = getSecret(STUDIO_KEYS.oauthState);
  if (!text) return null;
  try {
    const parsed = JSON.parse(text);
    return parsed && typeof parsed === "object" ? { ...emptyOAuthState(), ...parsed } : null;
  } catch {
    console.warn("Failed to parse oauth state from localStorage");
    return null;
  }
}

function readCursorCapabilities(): CursorCapabilities {
  const hover = readSetting(STUDIO_KEYS.cursorHover);
  const touch = readSetting(STUDIO_KEYS.cursorTouch);
  if (hover !== null && touch !== null) return { hover: hover !== "false", touch: touch === "true" };
  if (readSetting(STUDIO_KEYS.cursorInputMode) === "touch") return { hover: false, touch: true };
  return { hover: true, touch: false };
}

function readCloudUser(): CloudUser | null {
  const user = readJsonSetting(STUDIO_KEYS.cloudUser);
  return user && typeof user === "object" && !Array.isArray(user) ? (user as CloudUser) : null;
}

// The cloud's user record as it is saved: without credentials its organizations may carry.
export function writeCloudUser(user: CloudUser): void {
  writeSetting(STUDIO_KEYS.cloudUser, JSON.stringify(redactSecrets(user)));
}

// Every persisted field as storage holds it, falling back to the start values.
function persistedFields(): Partial<StudioFields> {
  const temperature = readSetting(STUDIO_KEYS.temperature);
  const parsedTemperature = temperature !== null && temperature !== "" ? Number(temperature) : NaN;
  const timestamp = Number(readSetting(STUDIO_KEYS.modelsTimestamp));
  return {
    models: readCachedModels() ?? FALLBACK_MODELS,
    modelsLastFetched: Number.isInteger(timestamp) && timestamp > 0 ? timestamp : null,
    currentModel: readSetting(STUDIO_KEYS.currentModel) || DEFAULT_MODEL,
    guardrailsEnabled: readSetting(STUDIO_KEYS.guardrails) !== "false",
    renderUiWidgets: readSetting(STUDIO_KEYS.renderUiWidgets) !== "false",
    renderTextResponse: readSetting(STUDIO_KEYS.renderTextResponse) !== "false",
    strictMode: readSetting(STUDIO_KEYS.strictMode) === "permissive" ? "permissive" : "strict",
    cursorCapabilities: readCursorCapabilities(),
    chatTimezone: readSetting(STUDIO_KEYS.timezone) || systemTimezone(),
    chatSystemPrompt: readSetting(STUDIO_KEYS.systemPrompt) ?? DEFAULT_SYSTEM_PROMPT,
    chatTemperature: Number.isFinite(parsedTemperature) ? clampTemperature(parsedTemperature) : DEFAULT_TEMPERATURE,
    chatToolApproval: readSetting(STUDIO_KEYS.toolApproval) === "true",
    gatewayUrl: readSetting(STUDIO_KEYS.gatewayUrl) || buildDefaults.gatewayUrl,
    gatewayApiKey: getSecret(STUDIO_KEYS.gatewayApiKey),
    jwtToken: getSecret(STUDIO_KEYS.jwtToken),
    apiKey: getSecret(STUDIO_KEYS.apiKey),
    elevenLabsApiKey: getSecret(STUDIO_KEYS.elevenLabsKey),
    oauthState: readOAuthState() ?? emptyOAuthState(),
    tinselGateUser: readCloudUser(),
    tinselGateToken: getSecret(STUDIO_KEYS.cloudToken),
    tinselGateRefreshToken: getSecret(STUDIO_KEYS.cloudRefreshToken),
    tinselGateApiUrl: readSetting(STUDIO_KEYS.cloudApiUrl) || buildDefaults.cloudApiUrl,
    tinselGateAuthUrl: readSetting(STUDIO_KEYS.cloudAuthUrl) || defaultConsoleSignInUrl(),
    currentOrganizationId: readSetting(STUDIO_KEYS.currentOrganization),
  };
}

export const useStudioStore = create<StudioStore>((set, get) => {
  // A plain setting: the key and the field together.
  const plain = <K extends keyof StudioFields>(field: K, key: string, text: (value: StudioFields[K]) => string) =>
    (value: StudioFields[K]) => {
      writeSetting(key, text(value));
      set({ [field]: value } as Pick<StudioFields, K>);
    };
  const secret = (field: "gatewayApiKey" | "jwtToken" | "apiKey" | "elevenLabsApiKey", key: string) =>
    (value: string | null) => set({ [field]: writeSecretValue(key, value) });

  return {
    ...startFields(),

    setConnection: (connection) => set({ connection }),
    setCurrentTab: (currentTab) => set({ currentTab }),
    setTools: (tools) => set({ tools }),
    setResources: (resources) => set({ resources }),
    setPrompts: (prompts) => set({ prompts }),
    addChatMessage: (message) => set({ chatMessages: [...get().chatMessages, message] }),
    clearChat: () => set({ chatMessages: [] }),
    setCurrentModel: plain("currentModel", STUDIO_KEYS.currentModel, String),
    setCurrentFile: (currentFile) => set({ currentFile }),
    setGuardrailsEnabled: plain("guardrailsEnabled", STUDIO_KEYS.guardrails, String),
    setRenderUiWidgets: plain("renderUiWidgets", STUDIO_KEYS.renderUiWidgets, String),
    setRenderTextResponse: plain("renderTextResponse", STUDIO_KEYS.renderTextResponse, String),
    setStrictMode: plain("strictMode", STUDIO_KEYS.strictMode, String),
    setCursorCapabilities: (flags) => {
      const cursorCapabilities = { ...get().cursorCapabilities, ...flags };
      writeSetting(STUDIO_KEYS.cursorHover, String(cursorCapabilities.hover));
      writeSetting(STUDIO_KEYS.cursorTouch, String(cursorCapabilities.touch));
      set({ cursorCapabilities });
    },
    setChatTimezone: plain("chatTimezone", STUDIO_KEYS.timezone, String),
    setChatSystemPrompt: plain("chatSystemPrompt", STUDIO_KEYS.systemPrompt, String),
    setChatTemperature: (temperature) => {
      const chatTemperature = clampTemperature(Number(temperature));
      writeSetting(STUDIO_KEYS.temperature, String(chatTemperature));
      set({ chatTemperature });
    },
    setChatToolApproval: plain("chatToolApproval", STUDIO_KEYS.toolApproval, String),
    setGatewayUrl: plain("gatewayUrl", STUDIO_KEYS.gatewayUrl, String),
    setGatewayApiKey: secret("gatewayApiKey", STUDIO_KEYS.gatewayApiKey),
    setJwtToken: secret("jwtToken", STUDIO_KEYS.jwtToken),
    setApiKey: secret("apiKey", STUDIO_KEYS.apiKey),
    setElevenLabsApiKey: secret("elevenLabsApiKey", STUDIO_KEYS.elevenLabsKey),
    setOAuthState: (fields) => {
      const oauthState = { ...get().oauthState, ...fields };
      settle(setSecret(STUDIO_KEYS.oauthState, JSON.stringify(oauthState)));
      set({ oauthState });
    },

    setTinselgateAuth: (token, user, refreshToken) => {
      settle(setSecret(STUDIO_KEYS.cloudToken, token));
      writeCloudUser(user);
      if (refreshToken) settle(setSecret(STUDIO_KEYS.cloudRefreshToken, refreshToken));
      set({ tinselGateToken: token, tinselGateUser: user, ...(refreshToken ? { tinselGateRefreshToken: refreshToken } : {}) });
    },
    clearTinselgateAuth: () => {
      settle(deleteSecret(STUDIO_KEYS.cloudToken));
      settle(deleteSecret(STUDIO_KEYS.cloudRefreshToken));
      settle(deleteSecret(STUDIO_KEYS.cloudApiKey));
      removeSetting(STUDIO_KEYS.cloudUser);
      set({ tinselGateToken: null, tinselGateRefreshToken: null, tinselGateUser: null });
    },
    setTinselgateApiUrl: plain("tinselGateApiUrl", STUDIO_KEYS.cloudApiUrl, String),
    setTinselgateAuthUrl: plain("tinselGateAuthUrl", STUDIO_KEYS.cloudAuthUrl, String),
    setOrganizations: (organizations) => set({ organizations }),
    setCurrentOrganizationId: (currentOrganizationId) => {
      if (currentOrganizationId === null) removeSetting(STUDIO_KEYS.currentOrganization);
      else writeSetting(STUDIO_KEYS.currentOrganization, currentOrganizationId);
      set({ currentOrganizationId });
    },
    setDeployableProjects: (deployableProjects) => set({ deployableProjects }),
    addPingResult: (result) => set({ pingHistory: [result, ...get().pingHistory].slice(0, PING_HISTORY_LIMIT) }),
    setHealthChecks: (healthChecks) => set({ healthChecks }),
    setLoading: (name, on) => set({ loading: { ...get().loading, [name]: on } }),
    setStudioAccessError: (studioAccessError) => set({ studioAccessError }),

    hydrate: () => set({ ...persistedFields(), isHydrated: true }),

    fetchModels: async () => {
      if (get().modelsLoading) return;
      set({ modelsLoading: true });
      try {
        const response = await fetch(withBase(get().gatewayUrl, GATEWAY_PATHS.studioModels));
        if (!response.ok) {
          console.error(`Failed to fetch models: ${response.status}`);
          set({ modelsLoading: false });
          return;
        }
        const reply = (await response.json()) as { models?: unknown };
        if (Array.isArray(reply?.models) && reply.models.length > 0) {
          const now = Date.now();
          writeSetting(STUDIO_KEYS.models, JSON.stringify(reply.models));
          writeSetting(STUDIO_KEYS.modelsTimestamp, String(now));
          set({ models: reply.models as ModelInfo[], modelsLastFetched: now, modelsLoading: false });
        } else {
          set({ modelsLoading: false });
        }
      } catch (error) {
        console.error("Failed to fetch models from gateway:", error);
        set({ modelsLoading: false });
      }
    },

    getModelById: (id) => get().models.find((m) => m.id === id),
    getProviders: (models) => getProviders(models ?? get().models),
  };
});
