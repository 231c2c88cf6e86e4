import { Loader2, type LucideIcon } from "lucide-react";
import type { ButtonHTMLAttributes, Ref } from "react";
import { classNames } from "./class-names";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger";
export type ButtonSize = "sm" | "md";

const VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-accent text-white hover:bg-accent/90",
  secondary: "border border-foreground/15 bg-foreground/5 text-foreground hover:bg-foreground/10",
  ghost: "text-foreground hover:bg-foreground/10",
  danger: "bg-red-600 text-white hover:bg-red-500",
};

const SIZES: Record<ButtonSize, string> = {
  sm: "h-8 gap-1.5 px-3 text-xs",
  md: "h-10 gap-2 px-4 text-sm",
};

const BASE =
  "inline-flex shrink-0 items-center justify-center rounded-md font-medium transition-colors " +
  "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent " +
  "disabled:pointer-events-none disabled:opacity-50";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: LucideIcon;
  // Shows a spinner in place of the icon and disables the button.
  busy?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ variant = "secondary", size = "md", icon: Icon, busy = false, className, children, disabled, type, ...rest }: ButtonProps) {
  const iconClass = size === "sm" ? "h-3.5 w-3.5" : "h-4 w-4";
  return (
    <button
      type={type ?? "button"}
      className={classNames(BASE, VARIANTS[variant], SIZES[size], className)}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      {...rest}
    >
      {busy ? <Loader2 aria-hidden className={classNames(iconClass, "animate-spin")} /> : Icon && <Icon aria-hidden className={iconClass} />}
      {children}
    </button>
  );
}

export interface IconButtonProps extends Omit<ButtonProps, "children" | "icon"> {
  icon: LucideIcon;
  // The accessible name, also shown as the native tooltip unless a title is given.
  label: string;
}

// A square button with only an icon; its label names it for assistive technology.
export function IconButton({ icon: Icon, label, size = "md", variant = "ghost", className, title, ...rest }: IconButtonProps) {
  return (
    <Button
      variant={variant}
      size={size}
      aria-label={label}
      title={title ?? label}
      className={classNames(size === "sm" ? "w-8 px-0" : "w-10 px-0", className)}
      icon={Icon}
      {...rest}
    />
  );
}
