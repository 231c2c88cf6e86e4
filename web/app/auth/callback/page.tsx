import { RouteHeading } from "@/components/route-heading";

export default function AuthorizationPage() {
  return <RouteHeading title="Authorization" />;
}
