import { RouteHeading } from "@/components/route-heading";

export default function AuthenticationPage() {
  return <RouteHeading title="Authentication" />;
}
