import { RouteHeading } from "@/components/route-heading";

export default function LogsPage() {
  return <RouteHeading title="Logs" />;
}
