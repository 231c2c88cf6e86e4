import { trackEvent } from "@/lib/analytics";
import { useSkillStore, type Skill } from "@/lib/skills";

// The store changes that the list and the detail pane share, with their analytics.

export function toggleSkill(skill: Skill): void {
  trackEvent("skill_toggled", { skill_id: skill.id, enabled: !skill.enabled });
  useSkillStore.getState().toggleSkill(skill.id);
}

export function deleteSkill(id: string): void {
  trackEvent("skill_deleted", { skill_id: id });
  useSkillStore.getState().removeSkill(id);
}
