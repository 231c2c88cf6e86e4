import { RouteHeading } from "@/components/route-heading";

export default function NotFound() {
  return <RouteHeading title="Page not found" />;
}
