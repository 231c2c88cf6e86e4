import { GATEWAY_ACCESS_CODES, type GatewayAccessCode } from "@/lib/cloud/model-gateway";

// The gateway's access refusals: a typed error and the texts the screens show for each code.

export class StudioAccessError extends Error {
  readonly code: GatewayAccessCode;
  readonly details: unknown;

  constructor(message: string, code: GatewayAccessCode, details?: unknown) {
    super(message);
    this.name = "StudioAccessError";
    this.code = code;
    this.details = details;
  }
}

export type AccessErrorColor = "rose" | "amber" | "orange" | "purple";

interface AccessErrorText {
  title: string;
  message: string;
  action: { label: string; href: string } | null;
  color: AccessErrorColor;
}

const ACCESS_ERROR_TEXTS: Record<GatewayAccessCode, AccessErrorText> = {
  STUDIO_ACCESS_DENIED: {
    title: "Studio Access Denied",
    message: "Studio access has not been enabled for your account. Please contact your organization administrator to enable access.",
    action: null,
    color: "rose",
  },
  USER_LIMIT_EXCEEDED: {
    title: "Personal Limit Reached",
    message: "You have reached your personal credit limit for this billing period. Contact your admin to increase your allocation.",
    action: null,
    color: "amber",
  },
  CREDITS_EXHAUSTED: {
    title: "Credits Exhausted",
    message: "Your organization has used all studio credits for this billing period. Upgrade your plan or wait for the next billing cycle.",
    action: { label: "Upgrade Plan", href: "/settings?tab=billing" },
    color: "orange",
  },
  HARD_LIMIT_REACHED: {
    title: "Usage Limit Reached",
    message: "Your organization has reached the maximum usage limit. Please contact billing to adjust the limit.",
    action: { label: "Manage Billing", href: "/settings?tab=billing" },
    color: "orange",
  },
  MODEL_NOT_ALLOWED: {
    title: "Model Not Available",
    message: "The selected model is not available for your organization. Please choose a different model from the available options.",
    action: { label: "Select Model", href: "/settings?tab=models" },
    color: "purple",
  },
};

const OTHER_ACCESS_ERROR: AccessErrorText = {
  title: "Access Error",
  message: "An error occurred while accessing the studio. Please try again or contact support.",
  action: null,
  color: "rose",
};

export function isStudioAccessCode(code: unknown): code is GatewayAccessCode {
  return typeof code === "string" && (GATEWAY_ACCESS_CODES as readonly string[]).includes(code);
}

const textsOf = (code: string) => (isStudioAccessCode(code) ? ACCESS_ERROR_TEXTS[code] : OTHER_ACCESS_ERROR);

export const getAccessErrorTitle = (code: string) => textsOf(code).title;
export const getAccessErrorMessage = (code: string) => textsOf(code).message;
export const getAccessErrorAction = (code: string) => textsOf(code).action;
export const getAccessErrorColor = (code: string) => textsOf(code).color;

// Percent of a limit used, whole and at most 100; 0 when there is no limit.
export function usagePercent(used: number, limit: number): number {
  if (!(limit > 0)) return 0;
  return Math.min(100, Math.round((used / limit) * 100));
}

const DOLLARS = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD", minimumFractionDigits: 2, maximumFractionDigits: 2 });

// An amount in US cents as dollars, e.g. 5 → "$0.05".
export function formatCents(amount: number): string {
  return DOLLARS.format(amount / 100);
}
