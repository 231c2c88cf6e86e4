import { RouteHeading } from "@/components/route-heading";

export default function ResourcesPage() {
  return <RouteHeading title="Resources" />;
}
