import { RouteHeading } from "@/components/route-heading";

export default function PromptsPage() {
  return <RouteHeading title="Prompts" />;
}
