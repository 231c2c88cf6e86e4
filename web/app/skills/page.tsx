import { RouteHeading } from "@/components/route-heading";

export default function SkillsPage() {
  return <RouteHeading title="Skills" />;
}
