import type { ChatHistoryItem } from "@/lib/gateway";
import type { ChatTab } from "@/lib/chat";

// The customize panel's rules: frame sizes, time zones, and the chat history list.

export const MIN_FRAME_SIDE = 320;
export const MAX_FRAME_SIDE = 2048;
export const DEFAULT_CUSTOM_WIDTH = 1024;
export const DEFAULT_CUSTOM_HEIGHT = 768;

// An entered side: empty or zero reads as the default; every value is kept within 320 to 2048.
export function frameSide(entry: string, fallback: number): number {
  const value = Number.parseInt(entry, 10);
  const side = Number.isFinite(value) && value !== 0 ? value : fallback;
  return Math.min(MAX_FRAME_SIDE, Math.max(MIN_FRAME_SIDE, side));
}

export const TIME_ZONES = [
  ["UTC", "UTC"], ["America/New_York", "Eastern (US)"], ["America/Chicago", "Central (US)"],
  ["America/Denver", "Mountain (US)"], ["America/Los_Angeles", "Pacific (US)"], ["America/Toronto", "Eastern (Canada)"],
  ["America/Vancouver", "Pacific (Canada)"], ["Europe/London", "London"], ["Europe/Paris", "Paris"],
  ["Europe/Berlin", "Berlin"], ["Europe/Moscow", "Moscow"], ["Asia/Kolkata", "India (IST)"], ["Asia/Dubai", "Dubai"],
  ["Asia/Singapore", "Singapore"], ["Asia/Shanghai", "China"], ["Asia/Tokyo", "Tokyo"], ["Australia/Sydney", "Sydney"],
].map(([id, label]) => ({ id, label }));

export const timeZoneLabel = (id: string) => TIME_ZONES.find((z) => z.id === id)?.label ?? id;

const ID_SHOWN = 8;

// "ID: " and the id without its "chat_" prefix, cut to 8 characters.
export function historyIdText(id: string): string {
  const bare = id.startsWith("chat_") ? id.slice(5) : id;
  return `ID: ${bare.slice(0, ID_SHOWN)}${id.length > ID_SHOWN ? "…" : ""}`;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"} ago`;

export function historyAge(time: number, now: number): string {
  const age = now - time;
  if (age < MINUTE) return "Just now";
  if (age < HOUR) return plural(Math.floor(age / MINUTE), "min");
  if (age < DAY) return plural(Math.floor(age / HOUR), "hour");
  const days = Math.floor(age / DAY);
  if (days === 1) return "Yesterday";
  if (days < 7) return `${days} days ago`;
  return new Date(time).toLocaleDateString();
}

// The gateway's history when it gave a list, else the local chat tabs; filtered, newest first.
export function historyEntries(gateway: ChatHistoryItem[] | null, tabs: ChatTab[], activeTabId: string | null, search: string): ChatHistoryItem[] {
  const items: ChatHistoryItem[] = gateway
    ? gateway.map((item) => (item.id === activeTabId ? { ...item, status: "success" } : item))
    : tabs.map((tab) => ({
      id: tab.id, title: tab.name, status: tab.id === activeTabId ? "success" : "error",
      createdAt: tab.lastMessageAt || tab.createdAt, projectPath: tab.projectPath,
    }));
  const needle = search.trim().toLowerCase();
  const found = needle ? items.filter((i) => i.title.toLowerCase().includes(needle) || i.id.toLowerCase().includes(needle)) : items;
  return [...found].sort((a, b) => b.createdAt - a.createdAt);
}
