import { create } from "zustand";
import { readSetting, trySetting } from "@/lib/stores/storage";
import { activeSkillsPrompt } from "./active-skills-prompt";
import { newSkillId, skillsStorageKey, type Skill, type SkillFile } from "./skill";

// The skills of the active project, in creation order, kept in local storage per project name.


export interface SkillStore {
  skills: Skill[];
  selectedSkillId: string | null;
  currentProjectId: string | null;
  // Set while the last save failed: the list lives in memory only.
  saveError: string | null;
  // The key whose list was last read; nothing is written under a key before its list was read.
  storageKey: string | null;
  addSkill: (name: string, description: string, content: string, files: SkillFile[], enabled?: boolean) => string;
  updateSkill: (id: string, changes: Partial<Omit<Skill, "id">>) => void;
  removeSkill: (id: string) => void;
  selectSkill: (id: string | null) => void;
  toggleSkill: (id: string) => void;
  clearAllSkills: () => void;
  setCurrentProject: (project: string | null) => void;
  loadFromStorage: (key: string) => void;
  saveToStorage: () => void;
  getEnabledSkills: () => Skill[];
  getSkillsSystemPrompt: () => string;
}

export const useSkillStore = create<SkillStore>((set, get) => {
  // Saves right after the change that asked for it has been applied.
  const scheduleSave = () => queueMicrotask(() => get().saveToStorage());
  const change = (next: Partial<SkillStore>) => {
    set(next);
    scheduleSave();
  };
  const now = () => new Date().toISOString();
  const edit = (id: string, changes: (s: Skill) => Partial<Skill>) =>
    change({ skills: get().skills.map((s) => (s.id === id ? { ...s, ...changes(s), updatedAt: now() } : s)) });

  return {
    skills: [],
    selectedSkillId: null,
    currentProjectId: null,
    saveError: null,
    storageKey: null,

    addSkill: (name, description, content, files, enabled = true) => {
      const at = now();
      const skill: Skill = { id: newSkillId(), name, description, content, files, enabled, createdAt: at, updatedAt: at };
      change({ skills: [...get().skills, skill], selectedSkillId: skill.id });
      return skill.id;
    },
    updateSkill: (id, changes) => edit(id, () => changes),
    removeSkill: (id) =>
      change({
        skills: get().skills.filter((s) => s.id !== id),
        selectedSkillId: get().selectedSkillId === id ? null : get().selectedSkillId,
      }),
    selectSkill: (selectedSkillId) => set({ selectedSkillId }),
    toggleSkill: (id) => edit(id, (s) => ({ enabled: !s.enabled })),
    clearAllSkills: () => change({ skills: [], selectedSkillId: null }),

    setCurrentProject: (project) => {
      if (get().storageKey !== null && project === get().currentProjectId) return;
      set({ currentProjectId: project });
      get().loadFromStorage(skillsStorageKey(project));
    },
    loadFromStorage: (key) => {
      try {
        const text = readSetting(key);
        const list = text === null ? [] : JSON.parse(text);
        if (!Array.isArray(list)) throw new Error("the stored value is not a list");
        set({ skills: list as Skill[], selectedSkillId: null, saveError: null, storageKey: key });
      } catch (error) {
        console.error("[Skills] Failed to load from storage:", error instanceof Error ? error.message : String(error));
      }
    },
    saveToStorage: () => {
      // A list is read before anything is written under its key: changes made earlier join it.
      const key = get().storageKey ?? skillsStorageKey(get().currentProjectId);
      if (get().storageKey === null) {
        const made = get().skills;
        get().loadFromStorage(key);
        const stored = get().skills;
        set({ skills: [...stored, ...made.filter((m) => !stored.some((s) => s.id === m.id))] });
      }
      const failure = trySetting(key, JSON.stringify(get().skills));
      if (failure) console.error("[Skills] Failed to save to storage:", failure);
      if (failure !== get().saveError) set({ saveError: failure });
    },
    getEnabledSkills: () => get().skills.filter((s) => s.enabled),
    getSkillsSystemPrompt: () => activeSkillsPrompt(get().skills),
  };
});
