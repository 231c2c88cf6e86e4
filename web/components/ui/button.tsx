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

// An icon-only button is a square of the button's height, with no side padding to squeeze its icon.
const SQUARES: Record<ButtonSize, string> = {
  sm: "h-8 w-8",
  md: "h-10 w-10",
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

function ButtonFrame({ variant = "secondary", size = "md", square = false, icon: Icon, busy = false, className, children, disabled, type, ...rest }: ButtonProps & { square?: boolean }) {
  // Icons never shrink below their square size, whatever the button's width leaves them.
  const iconClass = classNames("shrink-0", size === "sm" ? "h-3.5 w-3.5" : "h-4 w-4");
  return (
    <button
      type={type ?? "button"}
      className={classNames(BASE, VARIANTS[variant], square ? SQUARES[size] : SIZES[size], className)}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      {...rest}
    >
      {busy ? <Loader2 aria-hidden className={classNames(iconClass, "animate-spin")} /> : Icon && <Icon aria-hidden className={iconClass} />}
      {children}
    </button>
  );
}

export function Button(props: ButtonProps) {
  return <ButtonFrame {...props} />;
}

export interface IconButtonProps extends Omit<ButtonProps, "children" | "icon"> {
  icon: LucideIcon;
  // The accessible name, also shown as the native tooltip unless a title is given.
  label: string;
}

// A square button with only an icon; its label names it for assistive technology.
export function IconButton({ icon: Icon, label, size = "md", variant = "ghost", className, title, ...rest }: IconButtonProps) {
  return (
    <ButtonFrame variant={variant} size={size} square aria-label={label} title={title ?? label} className={className} icon={Icon} {...rest} />
  );
}
