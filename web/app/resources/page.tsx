import { ResourcesPage } from "@/components/inspector/resources";

export default function Resources() {
  return <ResourcesPage />;
}
