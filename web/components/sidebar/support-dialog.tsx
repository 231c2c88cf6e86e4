"use client";
import { Button, Dialog } from "@/components/ui";

export function SupportDialog({ open, onClose, email }: { open: boolean; onClose: () => void; email: string }) {
  return (
    <Dialog open={open} onClose={onClose} title="Support" size="sm" footer={<Button variant="primary" onClick={onClose}>Got it</Button>}>
      <p className="text-sm">
        In-app support is coming soon. For now, reach us at{" "}
        <a href={`mailto:${email}`} className="text-accent underline">{email}</a>.
      </p>
    </Dialog>
  );
}
