import { RouteHeading } from "@/components/route-heading";

export default function TestCasesPage() {
  return <RouteHeading title="Test Cases" />;
}
