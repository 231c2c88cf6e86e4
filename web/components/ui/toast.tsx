"use client";
import { CheckCircle2, Info, TriangleAlert, X, XCircle, type LucideIcon } from "lucide-react";
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { IconButton } from "./button";
import { classNames } from "./class-names";

export type ToastTone = "info" | "success" | "warning" | "error";

export interface Toast {
  id: number;
  message: string;
  tone: ToastTone;
  durationMs: number;
}

export interface ToastOptions {
  tone?: ToastTone;
  // 0 keeps the toast until it is dismissed.
  durationMs?: number;
}

export interface ToastApi {
  show: (message: string, options?: ToastOptions) => number;
  dismiss: (id: number) => void;
}

export const TOAST_DURATION_MS = 4000;
export const VISIBLE_TOASTS = 3;

const ICONS: Record<ToastTone, LucideIcon> = { info: Info, success: CheckCircle2, warning: TriangleAlert, error: XCircle };
const TONES: Record<ToastTone, string> = {
  info: "text-accent",
  success: "text-emerald-500",
  warning: "text-amber-500",
  error: "text-red-500",
};

const ToastContext = createContext<ToastApi | null>(null);

// Holds the queue: the first few toasts are shown, the rest wait for a place. A toast's time
// starts when it is shown.
export function ToastProvider({ children }: { children: ReactNode }) {
  const [queue, setQueue] = useState<Toast[]>([]);
  const nextId = useRef(1);

  const dismiss = useCallback((id: number) => setQueue((current) => current.filter((toast) => toast.id !== id)), []);
  const show = useCallback((message: string, options: ToastOptions = {}) => {
    const id = nextId.current++;
    const toast = { id, message, tone: options.tone ?? "info", durationMs: options.durationMs ?? TOAST_DURATION_MS };
    setQueue((current) => [...current, toast]);
    return id;
  }, []);

  const api = useMemo(() => ({ show, dismiss }), [show, dismiss]);
  const visible = queue.slice(0, VISIBLE_TOASTS);
  return (
    <ToastContext.Provider value={api}>
      {children}
      <div aria-label="Notifications" className="pointer-events-none fixed bottom-4 right-4 z-[60] flex w-80 flex-col gap-2">
        {visible.map((toast) => <ToastView key={toast.id} toast={toast} onDismiss={dismiss} />)}
      </div>
    </ToastContext.Provider>
  );
}

function ToastView({ toast, onDismiss }: { toast: Toast; onDismiss: (id: number) => void }) {
  useEffect(() => {
    if (toast.durationMs <= 0) return;
    const timer = setTimeout(() => onDismiss(toast.id), toast.durationMs);
    return () => clearTimeout(timer);
  }, [toast.id, toast.durationMs, onDismiss]);
  const Icon = ICONS[toast.tone];
  return (
    <div
      role={toast.tone === "error" ? "alert" : "status"}
      className="pointer-events-auto flex items-start gap-3 rounded-lg border border-foreground/10 bg-background p-3 text-sm text-foreground shadow-lg"
    >
      <Icon aria-hidden className={classNames("mt-0.5 h-4 w-4 shrink-0", TONES[toast.tone])} />
      <p className="min-w-0 flex-1 break-words">{toast.message}</p>
      <IconButton icon={X} label="Dismiss" size="sm" className="-m-1 h-6 w-6" onClick={() => onDismiss(toast.id)} />
    </div>
  );
}

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast must be used within ToastProvider");
  return api;
}
