import { firstContentText } from "@/lib/gateway";
import { PreviewedText } from "@/components/shared/previewed-text";
import { classNames } from "@/components/ui";

// Whether a result is a failure, and why: the text of a call that failed, or the server's own text
// of a reply it marked as an error.

type Failure = { error?: unknown; isError?: unknown };

export const FAILED_CALL_TEXT = "Tool execution failed";

// Long lines (a server's message, a token) wrap inside the box instead of running past its edge.
export const WRAPPED_TEXT = "whitespace-pre-wrap [overflow-wrap:anywhere]";

export function resultFailed(result: unknown): boolean {
  const record = result as Failure | null;
  return Boolean(record && typeof record === "object" && (record.error !== undefined || record.isError === true));
}

// The result a failed call leaves: the failure's own text, else the general one.
export const failedCallResult = (message: string | undefined) => ({ error: message || FAILED_CALL_TEXT });

export function failureReason(result: unknown): string | undefined {
  if (!resultFailed(result)) return undefined;
  const { error } = result as Failure;
  if (typeof error === "string" && error !== "") return error;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") return (error as { message: string }).message;
  return firstContentText(result);
}

// The green or red dot with "Status: Success" or "Status: Failed".
export function StatusMark({ failed, className }: { failed: boolean; className?: string }) {
  return (
    <span className={classNames("flex min-w-0 items-start gap-2", className)}>
      <span aria-hidden className={`mt-1.5 h-2 w-2 shrink-0 rounded-full ${failed ? "bg-red-500" : "bg-emerald-500"}`} />
      <span className="shrink-0 font-medium">{failed ? "Status: Failed" : "Status: Success"}</span>
    </span>
  );
}

// Why a call failed, across the whole width it is given: its bounded preview, in a box of bounded
// height (a 5 MB reason neither stretches the page nor squeezes into a column).
export function FailureReason({ reason }: { reason: string }) {
  return (
    <div className="flex min-w-0 flex-col gap-1">
      <PreviewedText text={reason} fileName="tool-error.txt">
        {(shown) => <div className={classNames("max-h-48 min-w-0 overflow-auto text-red-500", WRAPPED_TEXT)} data-testid="tool-failure-reason">{shown}</div>}
      </PreviewedText>
    </div>
  );
}

// The status and, for a failure, its reason below it.
export function StatusLine({ failed, reason, className }: { failed: boolean; reason?: string; className?: string }) {
  return (
    <div className={classNames("flex min-w-0 flex-col gap-1", className)}>
      <StatusMark failed={failed} />
      {failed && reason && <FailureReason reason={reason} />}
    </div>
  );
}

export const ResultStatus = ({ result, className }: { result: unknown; className?: string }) => (
  <StatusLine failed={resultFailed(result)} reason={failureReason(result)} className={className} />
);
