import { RouteHeading } from "@/components/route-heading";

export default function HealthPage() {
  return <RouteHeading title="Health" />;
}
