"use client";
import { Button, Dialog, TextField, VisibleName } from "@/components/ui";
import { studioChat, useChatScreenStore } from "@/lib/chat";

type Argument = { name: string; description?: string; required?: boolean };

export function PromptDialog() {
  const { selectedPrompt, promptArgs, setPromptArgs, openPrompt } = useChatScreenStore();
  if (!selectedPrompt) return null;
  const args = (Array.isArray(selectedPrompt.arguments) ? selectedPrompt.arguments : []) as Argument[];
  const description = typeof selectedPrompt.description === "string" && selectedPrompt.description ? selectedPrompt.description : "No description";
  return (
    <Dialog open onClose={() => openPrompt(null)} title={<VisibleName name={String(selectedPrompt.name)} />} subtitle={description}
      footer={<Button onClick={() => void studioChat.handleExecutePrompt()}>Execute Prompt</Button>}>
      {args.length === 0 ? <p className="text-sm text-muted">No arguments required</p> : (
        <div className="flex flex-col gap-3">
          {args.map((a) => (
            <TextField key={a.name} label={<><VisibleName name={a.name} />{a.required ? " *" : ""}</>} hint={a.description}
              placeholder={a.description || `Enter ${a.name}`} value={promptArgs[a.name] ?? ""}
              onChange={(e) => setPromptArgs({ ...promptArgs, [a.name]: e.target.value })} />
          ))}
        </div>
      )}
    </Dialog>
  );
}
