import { ToolsPage } from "@/components/tools";

export default function Page() {
  return <ToolsPage />;
}
