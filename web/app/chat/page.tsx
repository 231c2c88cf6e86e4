import { RouteHeading } from "@/components/route-heading";

export default function AIChatPage() {
  return <RouteHeading title="AI Chat" />;
}
