"use client";
import { Button } from "@/components/ui";

// The form's submit button, which says so while the call runs.
export function ExecuteButton({ executing }: { executing: boolean }) {
  return <Button type="submit" variant="primary" disabled={executing}>{executing ? "Executing..." : "Execute Tool"}</Button>;
}
