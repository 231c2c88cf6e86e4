// The one argument of the generation command, built from the wizard's choices.
import type { ParsedSpec } from "@/lib/spec-import";
import type { Selection } from "./selection";

export interface GenerationFeatures {
  auth: string;
  widgets: boolean;
  errorHandling: "basic" | "advanced";
  rateLimiting: boolean;
  caching: boolean;
  healthChecks: boolean;
}

export interface GenerationConfig {
  spec: ParsedSpec;
  selectedApis: string[];
  projectName: string;
  projectPath: string;
  author?: string;
  description?: string;
  features: GenerationFeatures;
}

export const AUTH_CHOICES: ReadonlyArray<{ label: string; value: string }> = [
  { label: "None", value: "none" },
  { label: "API Key", value: "api-key" },
  { label: "Bearer Token", value: "bearer" },
  { label: "OAuth 2.0", value: "oauth2" },
];

// The document's own authentication is the starting choice, even one the list does not offer.
export function initialFeatures(spec: ParsedSpec): GenerationFeatures {
  return {
    auth: spec.globalAuth?.type ?? "none",
    widgets: false,
    errorHandling: "basic",
    rateLimiting: false,
    caching: false,
    healthChecks: true,
  };
}

export interface GenerationChoices {
  spec: ParsedSpec;
  selection: Selection;
  projectName: string;
  location: string | null;
  author: string;
  description: string;
  features: GenerationFeatures;
}

// Whether "Generate Project" and "Start" may go ahead.
export function canGenerate(choices: Pick<GenerationChoices, "selection" | "projectName" | "location">): boolean {
  return choices.selection.length > 0 && choices.projectName.trim() !== "" && Boolean(choices.location);
}

// A trimmed text, or undefined (left out of the command's JSON) when blank.
export function optionalText(text: string): string | undefined {
  const trimmed = text.trim();
  return trimmed === "" ? undefined : trimmed;
}

// The project's description goes to the framework's tool as one command-line value, which the
// backend refuses when it holds a line break or NUL: line breaks, control characters and runs of
// blanks become one space.
export function oneLineText(text: string): string {
  return text.replace(/[\s\p{Cc}]+/gu, " ");
}

export function buildGenerationConfig(choices: GenerationChoices): GenerationConfig {
  return {
    spec: choices.spec,
    selectedApis: [...choices.selection],
    projectName: choices.projectName.trim(),
    projectPath: choices.location ?? "",
    author: optionalText(choices.author),
    description: optionalText(oneLineText(choices.description)),
    features: choices.features,
  };
}
