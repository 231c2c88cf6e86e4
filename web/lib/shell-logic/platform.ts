// The platform name the web view reports ("" outside a browser).
export function platformName(): string {
  if (typeof navigator === "undefined") return "";
  const data = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData;
  return data?.platform || navigator.platform || "";
}

export function isMacPlatform(platform: string): boolean {
  return platform.toLowerCase().includes("mac");
}
