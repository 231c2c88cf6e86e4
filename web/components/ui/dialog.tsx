"use client";
import { X } from "lucide-react";
import { useEffect, useId, useRef, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { IconButton } from "./button";
import { classNames } from "./class-names";
import { focusableIn, trapTab } from "./focus";

export type DialogSize = "sm" | "md" | "lg" | "full";

const SIZES: Record<DialogSize, string> = {
  sm: "max-w-sm",
  md: "max-w-lg",
  lg: "max-w-3xl",
  full: "h-[calc(100vh-2rem)] max-w-[calc(100vw-2rem)]",
};

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  subtitle?: ReactNode;
  children: ReactNode;
  footer?: ReactNode;
  size?: DialogSize;
  // Some dialogs (wizards) must not close on a stray click outside.
  closeOnBackdrop?: boolean;
  // The element to focus on opening; the first focusable one otherwise.
  initialFocus?: RefObject<HTMLElement | null>;
  className?: string;
}

// The open dialogs' panels, the latest on top.
const openPanels: HTMLElement[] = [];
const topPanel = (): HTMLElement | undefined => openPanels[openPanels.length - 1];
const focusIsLost = () => !document.activeElement || document.activeElement === document.body;

// A modal dialog in the page's top layer: Escape, the close button and (unless turned off) the
// backdrop close it; focus stays inside while open, also when what it shows changes, and returns to
// where it was on closing (to the dialog below when that place is gone).
export function Dialog(props: DialogProps) {
  if (!props.open || typeof document === "undefined") return null;
  return createPortal(<OpenDialog {...props} />, document.body);
}

function OpenDialog({ onClose, title, subtitle, children, footer, size = "md", closeOnBackdrop = true, initialFocus, className }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const subtitleId = useId();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const container = panel.current!;
    const target = initialFocus?.current ?? focusableIn(container).find((element) => !element.dataset.dialogClose) ?? container;
    target.focus();
    openPanels.push(container);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        closeRef.current();
      } else {
        trapTab(event, container);
      }
    };
    // Focus that fell out of the page (its element went with a step) is still this dialog's while
    // it is the top one.
    const onStrayKey = (event: KeyboardEvent) => {
      if (topPanel() === container && focusIsLost()) onKey(event);
    };
    const keepFocus = new MutationObserver(() => {
      if (topPanel() === container && focusIsLost()) container.focus();
    });
    keepFocus.observe(container, { childList: true, subtree: true });
    container.addEventListener("keydown", onKey);
    document.addEventListener("keydown", onStrayKey);
    return () => {
      keepFocus.disconnect();
      container.removeEventListener("keydown", onKey);
      document.removeEventListener("keydown", onStrayKey);
      openPanels.splice(openPanels.lastIndexOf(container), 1);
      if (previous && previous.isConnected && previous !== document.body) previous.focus();
      else topPanel()?.focus();
    };
    // Focus is placed once per opening.
  }, []);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm"
      onMouseDown={(event) => {
        if (closeOnBackdrop && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={subtitle ? subtitleId : undefined}
        tabIndex={-1}
        className={classNames(
          "flex max-h-[calc(100vh-2rem)] w-full flex-col overflow-hidden rounded-xl border border-foreground/10 bg-background text-foreground shadow-2xl outline-none",
          SIZES[size],
          className,
        )}
      >
        <header className="flex items-start justify-between gap-4 border-b border-foreground/10 px-5 py-4">
          <div className="min-w-0">
            <h2 id={titleId} className="text-lg font-semibold">{title}</h2>
            {subtitle && <p id={subtitleId} className="mt-0.5 text-sm text-muted">{subtitle}</p>}
          </div>
          <IconButton icon={X} label="Close" size="sm" onClick={onClose} data-dialog-close="true" />
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
        {footer && <footer className="flex justify-end gap-2 border-t border-foreground/10 px-5 py-3">{footer}</footer>}
      </div>
    </div>
  );
}
