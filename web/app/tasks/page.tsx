import { RouteHeading } from "@/components/route-heading";

export default function TasksPage() {
  return <RouteHeading title="Tasks" />;
}
