"use client";
import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  children: ReactNode;
  fallback?: ReactNode;
  // What the boundary holds, for its log line.
  label?: string;
}

// Keeps a failing widget from taking the page down: from its first failure on, the fallback (or
// nothing) stands in place of the subtree until the boundary is recreated.
export class WidgetErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error(`🚫 ${this.props.label ?? "Widget"} error caught by boundary:`, error.message, error.stack, info.componentStack);
  }

  render(): ReactNode {
    return this.state.failed ? (this.props.fallback ?? null) : this.props.children;
  }
}
