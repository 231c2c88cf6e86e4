// The strict content security policy and the root shell's switch that applies it.
import { EXTERNAL_HOSTS } from "../config/external-hosts.mjs";

const APP_PROTOCOL = "marrowdesk-app:";
const APP_ORIGIN = "marrowdesk-app://localhost";
const loopback = ["http://127.0.0.1:*", "http://localhost:*"];
const appScheme = [APP_PROTOCOL, APP_ORIGIN];
const remote = [...EXTERNAL_HOSTS.identityProviders, ...EXTERNAL_HOSTS.speech, ...EXTERNAL_HOSTS.analytics];

export const STRICT_POLICY_DIRECTIVES = {
  "default-src": ["'self'", "blob:", ...appScheme, ...loopback, ...remote],
  "frame-src": ["'self'", "blob:", ...appScheme, ...loopback],
  "script-src": ["'self'", "'unsafe-inline'", "'unsafe-eval'", ...EXTERNAL_HOSTS.analytics],
  "style-src": ["'self'", "'unsafe-inline'", EXTERNAL_HOSTS.fontStylesheets],
  "font-src": ["'self'", EXTERNAL_HOSTS.fontFiles],
  "img-src": ["'self'", "data:", APP_PROTOCOL, "https:", "blob:"],
  "connect-src": ["'self'", "blob:", ...appScheme, ...loopback, ...remote, "https:"],
  "media-src": ["'self'", "blob:", APP_PROTOCOL, "https:", ...EXTERNAL_HOSTS.speech],
};

export function strictPolicyText() {
  return Object.entries(STRICT_POLICY_DIRECTIVES)
    .map(([directive, sources]) => `${directive} ${sources.join(" ")}`)
    .join("; ");
}

// With "csp=strict" in the query, the policy is in force before anything else loads.
export function strictPolicySwitchScript() {
  return `(function(){if(!/[?&]csp=strict/.test(window.location.search))return;` +
    `var m=document.createElement("meta");m.httpEquiv="Content-Security-Policy";` +
    `m.content=${JSON.stringify(strictPolicyText())};` +
    `document.head.insertBefore(m,document.head.firstChild);})();`;
}
