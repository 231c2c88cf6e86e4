import { LogsPage } from "@/components/inspector/logs";

export default function Logs() {
  return <LogsPage />;
}
