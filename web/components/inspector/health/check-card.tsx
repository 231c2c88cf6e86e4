"use client";
import { memo, useState } from "react";
import { CollapsibleText, ShowMoreButton } from "@/components/shared/collapsible-text";
import { Badge, ClippedText, WindowedList } from "@/components/ui";
import { clippedHead } from "@/lib/text-preview";
import type { LinesLimit } from "@/lib/text-preview";
import { capitalize } from "../shared/capitalize";
import { localDateTime } from "../shared/local-time";
import type { HealthCheck } from "./health-status";
import { CheckStatusIcon, checkColour } from "./status-icons";

// A server's values are as long as it likes: every one shows a bounded head, a message and a
// detail's value their first lines with the whole on request (as a bounded preview that can be
// copied or saved whole), and a long list of details a screenful at a time.

// A name, a status or a time: one line, cut where its box ends, its head whole on hover.
export const LINE_CHARACTERS = 200;
const MESSAGE_LINES: LinesLimit = { lines: 4, characters: 400 };
const DETAIL_LINES: LinesLimit = { lines: 2, characters: 200 };
// Details drawn at once; the rest on request, in a box of their own that draws what is in view.
export const DETAIL_ROWS = 10;
const DETAIL_ROW_PX = 20;
const DETAIL_LABELS: [string, string] = ["Show all details", "Show fewer details"];

const line = (text: string) => clippedHead(text, LINE_CHARACTERS);

function DetailRow({ name, value }: { name: string; value: string }) {
  return (
    <div className="flex min-w-0 gap-2">
      {name && <dt className="max-w-[40%] shrink-0 text-muted"><ClippedText text={`${capitalize(line(name))}:`} /></dt>}
      <dd className="min-w-0 flex-1 font-mono"><CollapsibleText text={value} fileName="health-detail.txt" className="break-all" limit={DETAIL_LINES} /></dd>
    </div>
  );
}

function Details({ details }: { details: Array<[string, string]> }) {
  const [all, setAll] = useState(false);
  const long = details.length > DETAIL_ROWS;
  return (
    <div className="mt-3 text-xs" data-testid="health-details">
      <p className="font-medium">Details</p>
      {all ? (
        <WindowedList items={details} rowKey={(_, index) => String(index)} rowHeight={DETAIL_ROW_PX} label="Details" className="mt-1 max-h-[40vh]"
          renderRow={([name, value]) => <dl><DetailRow name={name} value={value} /></dl>} />
      ) : (
        <dl className="mt-1 space-y-0.5">
          {details.slice(0, DETAIL_ROWS).map(([name, value], index) => <DetailRow key={index} name={name} value={value} />)}
        </dl>
      )}
      {long && (
        <div className="mt-1 flex items-center gap-2">
          {!all && <span className="text-muted">{(details.length - DETAIL_ROWS).toLocaleString("en-US")} more</span>}
          <ShowMoreButton expanded={all} onClick={() => setAll((shown) => !shown)} labels={DETAIL_LABELS} />
        </div>
      )}
    </div>
  );
}

// One check of the single-project grid; drawn again only when its check changed.
export const CheckCard = memo(function CheckCard({ check, showProject }: { check: HealthCheck; showProject: boolean }) {
  const details = check.details ?? [];
  return (
    <article data-testid="health-check" className="min-w-0 rounded-lg border border-foreground/10 p-4">
      <div className="flex min-w-0 items-center gap-2">
        <CheckStatusIcon status={check.status} className="h-5 w-5 shrink-0" />
        <ClippedText as="h3" text={capitalize(line(check.name))} className="font-semibold" />
        <span className={`min-w-0 max-w-[12rem] shrink-0 truncate rounded-full bg-foreground/5 px-2 py-0.5 text-xs ${checkColour(check.status)}`}
          title={line(check.status)}>{line(check.status)}</span>
        {showProject && check.projectName && <Badge tone="accent">{check.projectName}</Badge>}
      </div>
      {check.message && (
        <div className="mt-2 text-sm text-muted" data-testid="health-message">
          <CollapsibleText text={check.message} fileName="health-message.txt" className="[overflow-wrap:anywhere]" limit={MESSAGE_LINES} />
        </div>
      )}
      {details.length > 0 && <Details details={details} />}
      {check.timestamp && <ClippedText as="p" text={`Last check: ${localDateTime(line(check.timestamp))}`} className="mt-3 text-xs text-muted" />}
    </article>
  );
});
