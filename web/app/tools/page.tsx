import { RouteHeading } from "@/components/route-heading";

export default function ToolsPage() {
  return <RouteHeading title="Tools" />;
}
