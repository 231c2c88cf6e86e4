const UNITS = ["B", "KB", "MB", "GB"];

// "1.5 MB": one decimal place without a trailing ".0"; GB for anything larger (both the unit and
// the division stop there, so 1 TiB is "1024 GB").
export function formatBytes(bytes: number): string {
  if (bytes === 0) return "0 B";
  const exponent = Math.min(Math.max(Math.floor(Math.log(bytes) / Math.log(1024)), 0), UNITS.length - 1);
  const value = bytes / Math.pow(1024, exponent);
  return `${parseFloat(value.toFixed(1))} ${UNITS[exponent]}`;
}
