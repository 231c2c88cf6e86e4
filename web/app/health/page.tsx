import { HealthPage } from "@/components/inspector/health";

export default function Health() {
  return <HealthPage />;
}
