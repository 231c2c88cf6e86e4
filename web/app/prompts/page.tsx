import { PromptsPage } from "@/components/inspector/prompts";

export default function Prompts() {
  return <PromptsPage />;
}
