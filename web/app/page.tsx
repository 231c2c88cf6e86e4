import { RouteHeading } from "@/components/route-heading";

export default function ProjectsPage() {
  return <RouteHeading title="Projects" />;
}
