"use client";
import { MAX_CHAT_TOKENS } from "@/lib/chat";

export function gaugePercent(used: number, limit = MAX_CHAT_TOKENS): number {
  return Math.min(100, Math.round((used / limit) * 100));
}

const colourOf = (percent: number) =>
  percent >= 100 ? "text-red-600" : percent > 90 ? "text-orange-500" : percent > 70 ? "text-amber-500" : "text-emerald-500";

// A ring of the conversation's share of the token limit.
export function TokenGauge({ used }: { used: number }) {
  const percent = gaugePercent(used);
  const circumference = 2 * Math.PI * 8;
  return (
    <span className={`flex items-center gap-1 text-xs ${colourOf(percent)}`}
      title={`${used.toLocaleString("en-US")} / ${MAX_CHAT_TOKENS.toLocaleString("en-US")} tokens used`}>
      <svg width="20" height="20" viewBox="0 0 20 20" aria-hidden>
        <circle cx="10" cy="10" r="8" fill="none" stroke="currentColor" strokeOpacity="0.2" strokeWidth="3" />
        <circle cx="10" cy="10" r="8" fill="none" stroke="currentColor" strokeWidth="3"
          strokeDasharray={circumference} strokeDashoffset={circumference * (1 - percent / 100)} transform="rotate(-90 10 10)" />
      </svg>
      {percent}%
    </span>
  );
}
