// The local time of an ISO text; the text itself when it is not a time.
export function localTime(timestamp: string): string {
  const time = Date.parse(timestamp);
  return Number.isNaN(time) ? timestamp : new Date(time).toLocaleTimeString();
}

// The local date and time of an ISO text; the text itself when it is not a time.
export function localDateTime(timestamp: string): string {
  const time = Date.parse(timestamp);
  return Number.isNaN(time) ? timestamp : new Date(time).toLocaleString();
}
