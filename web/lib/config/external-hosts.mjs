// Remote hosts the interface may reach; the strict content security policy lists them.
// The analytics host is a build setting (NEXT_PUBLIC_ANALYTICS_HOST) with no built-in value.
const analyticsHost = process.env.NEXT_PUBLIC_ANALYTICS_HOST ?? "";

export const EXTERNAL_HOSTS = {
  identityProviders: [
    "https://accounts.google.com",
    "https://github.com",
    "https://login.microsoftonline.com",
    "https://*.auth0.com",
  ],
  speech: ["https://api.elevenlabs.io"],
  analytics: analyticsHost ? [analyticsHost] : [],
  fontStylesheets: "https://fonts.googleapis.com",
  fontFiles: "https://fonts.gstatic.com",
};
