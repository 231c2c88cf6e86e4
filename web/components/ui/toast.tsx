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

const ICONS: Record<ToastTone, LucideIcon> = { info: Info, success: CheckCircle2, warning: TriangleAlert, error: XCircle };
// Success is green and an error red throughout; the other tones only colour their mark.
const BOXES: Record<ToastTone, string> = {
  info: "border-foreground/10 bg-background text-foreground",
  success: "border-emerald-700 bg-emerald-600 text-white",
  warning: "border-foreground/10 bg-background text-foreground",
  error: "border-red-700 bg-red-600 text-white",
};
const MARKS: Record<ToastTone, string> = {
  info: "text-accent",
  success: "text-white",
  warning: "text-amber-500",
  error: "text-white",
};

const ToastContext = createContext<ToastApi | null>(null);

// Shows one toast at a time: a new one replaces the one shown and gets its full time.
export function ToastProvider({ children }: { children: ReactNode }) {
  const [current, setCurrent] = useState<Toast | null>(null);
  const nextId = useRef(1);

  const dismiss = useCallback((id: number) => setCurrent((shown) => (shown?.id === id ? null : shown)), []);
  const show = useCallback((message: string, options: ToastOptions = {}) => {
    const id = nextId.current++;
    setCurrent({ id, message, tone: options.tone ?? "info", durationMs: options.durationMs ?? TOAST_DURATION_MS });
    return id;
  }, []);

  const api = useMemo(() => ({ show, dismiss }), [show, dismiss]);
  return (
    <ToastContext.Provider value={api}>
      {children}
      <div aria-label="Notifications" className="pointer-events-none fixed bottom-4 right-4 z-[60] flex w-80 flex-col gap-2">
        {current && <ToastView key={current.id} toast={current} onDismiss={dismiss} />}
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
      data-tone={toast.tone}
      className={classNames("pointer-events-auto flex items-start gap-3 rounded-lg border p-3 text-sm shadow-lg", BOXES[toast.tone])}
    >
      <Icon aria-hidden className={classNames("mt-0.5 h-4 w-4 shrink-0", MARKS[toast.tone])} />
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
