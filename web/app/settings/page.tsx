import { RouteHeading } from "@/components/route-heading";

export default function SettingsPage() {
  return <RouteHeading title="Settings" />;
}
