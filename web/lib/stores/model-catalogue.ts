// The models the studio offers, and which of them an organization may use.

export interface ModelInfo {
  id: string;
  name: string;
  provider: string;
  description: string;
  isFree: boolean;
}

export const DEFAULT_MODEL = "openrouter/auto";
export const FREE_MODELS_ENABLED = true;

const model = (id: string, name: string, provider: string, description: string, isFree = false): ModelInfo => ({
  id, name, provider, description, isFree,
});

// Used until the gateway's list has been fetched once and cached.
export const FALLBACK_MODELS: ModelInfo[] = [
  model("openrouter/auto", "AutoRouter", "OpenRouter", "Smart auto-routing to optimal model"),
  model("google/gemini-2.0-flash-exp:free", "Gemini 2.0 Flash", "Google", "Fast Gemini (Free)", true),
  model("meta-llama/llama-3.2-3b-instruct:free", "Llama 3.2 3B", "Meta", "Lightweight Llama", true),
  model("google/gemma-2-9b-it:free", "Gemma 2 9B", "Google", "Google open model", true),
  model("mistralai/mistral-7b-instruct:free", "Mistral 7B", "Mistral", "Fast Mistral model", true),
  model("anthropic/claude-sonnet-4", "Claude Sonnet 4", "Anthropic", "Latest Claude model"),
  model("anthropic/claude-3.5-sonnet", "Claude 3.5 Sonnet", "Anthropic", "Fast and intelligent"),
  model("openai/gpt-4o", "GPT-4o", "OpenAI", "Most capable GPT-4"),
  model("openai/gpt-4o-mini", "GPT-4o Mini", "OpenAI", "Fast and affordable"),
];

// The parts of the gateway's usage status that decide the allowed models.
export interface ModelAccess {
  allModelsEnabled?: boolean;
  allowedModels?: string[];
}

// Every model without a status or with all models enabled; else those whose id is listed or starts
// with a non-empty listed prefix; none for an empty or missing list.
export function getAllowedModels(models: ModelInfo[], status?: ModelAccess | null): ModelInfo[] {
  if (!status || status.allModelsEnabled) return models;
  const allowed = Array.isArray(status.allowedModels) ? status.allowedModels : [];
  if (allowed.length === 0) return [];
  return models.filter((m) => allowed.some((entry) => m.id === entry || (entry !== "" && m.id.startsWith(entry))));
}

// Distinct providers in order of first appearance.
export function getProviders(models: ModelInfo[]): string[] {
  return [...new Set(models.map((m) => m.provider))];
}
