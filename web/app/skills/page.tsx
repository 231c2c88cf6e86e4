import { SkillsPage } from "@/components/skills";

export default function Page() {
  return <SkillsPage />;
}
