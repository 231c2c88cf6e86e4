"use client";
import { useRouter } from "next/navigation";
import { Button, Dialog, VisibleName } from "@/components/ui";
import { answerToolApproval, useChatScreenStore } from "@/lib/chat";
import { authErrorText } from "./auth-error-text";

export function ToolApprovalDialog() {
  const pending = useChatScreenStore((s) => s.pendingApproval);
  const args = pending?.arguments ?? {};
  return (
    <Dialog open={Boolean(pending)} onClose={() => answerToolApproval(false)} title="Tool approval" size="sm" closeOnBackdrop={false}
      footer={<>
        <Button variant="secondary" onClick={() => answerToolApproval(false)}>Deny</Button>
        <Button onClick={() => answerToolApproval(true)}>Allow</Button>
      </>}>
      <p className="text-sm">The AI wants to call this tool. Allow it?</p>
      <p className="mt-2 font-mono text-sm font-semibold [overflow-wrap:anywhere]" data-testid="approval-tool-name"><VisibleName name={pending?.toolName ?? ""} className="whitespace-pre-wrap" /></p>
      <pre className="mt-2 max-h-64 overflow-auto rounded bg-foreground/5 p-2 text-xs">
        {Object.keys(args).length ? JSON.stringify(args, null, 2) : "(no arguments)"}
      </pre>
    </Dialog>
  );
}

export function AuthErrorDialog() {
  const dialog = useChatScreenStore((s) => s.authError);
  const close = useChatScreenStore((s) => s.closeAuthError);
  const router = useRouter();
  if (!dialog?.isOpen) return null;
  const { title, text } = authErrorText(dialog.errorMessage);
  return (
    <Dialog open onClose={close} title={title} size="sm"
      footer={<>
        <Button variant="secondary" onClick={close}>Dismiss</Button>
        <Button onClick={() => { close(); router.push("/auth"); }}>Configure Authentication</Button>
      </>}>
      <p className="text-sm">{text}</p>
      {dialog.toolName && <p className="mt-2 text-sm">Tool: <VisibleName name={dialog.toolName} className="whitespace-pre-wrap" /></p>}
      <p className="mt-2 text-xs font-semibold">Error Details</p>
      <pre className="whitespace-pre-wrap rounded bg-foreground/5 p-2 text-xs">{dialog.errorMessage}</pre>
      {dialog.projectName && <p className="mt-2 text-sm">Project: {dialog.projectName}</p>}
    </Dialog>
  );
}
