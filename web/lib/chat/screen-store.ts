import { create } from "zustand";

// The chat screen's working state that the turn loop reads and sets; none of it is persisted.

type Item = Record<string, unknown>;

export interface AuthErrorDialog {
  isOpen: boolean;
  errorMessage: string;
  projectName?: string;
  toolName?: string;
}

export interface PendingToolApproval {
  toolName: string;
  arguments: Record<string, unknown>;
}

export interface ChatScreenStore {
  input: string;
  isRunning: boolean;
  prompts: Item[];
  selectedPrompt: Item | null;
  promptArgs: Record<string, string>;
  authError: AuthErrorDialog | null;
  pendingApproval: PendingToolApproval | null;
  voiceModeEnabled: boolean;
  outputLanguage: string;
  // Set by the screen to move the focus into the input field.
  focusInput: () => void;
  setInput: (input: string) => void;
  setRunning: (on: boolean) => void;
  setPrompts: (prompts: Item[]) => void;
  openPrompt: (prompt: Item | null) => void;
  setPromptArgs: (args: Record<string, string>) => void;
  openAuthError: (dialog: Omit<AuthErrorDialog, "isOpen">) => void;
  closeAuthError: () => void;
  setVoiceMode: (on: boolean) => void;
  setOutputLanguage: (code: string) => void;
  setFocusInput: (focus: () => void) => void;
}

export const useChatScreenStore = create<ChatScreenStore>((set) => ({
  input: "",
  isRunning: false,
  prompts: [],
  selectedPrompt: null,
  promptArgs: {},
  authError: null,
  pendingApproval: null,
  voiceModeEnabled: false,
  outputLanguage: "en",
  focusInput: () => {},
  setInput: (input) => set({ input }),
  setRunning: (isRunning) => set({ isRunning }),
  setPrompts: (prompts) => set({ prompts }),
  openPrompt: (selectedPrompt) => set({ selectedPrompt, promptArgs: {} }),
  setPromptArgs: (promptArgs) => set({ promptArgs }),
  openAuthError: (dialog) => set({ authError: { isOpen: true, ...dialog } }),
  closeAuthError: () => set({ authError: null }),
  setVoiceMode: (voiceModeEnabled) => set({ voiceModeEnabled }),
  setOutputLanguage: (outputLanguage) => set({ outputLanguage }),
  setFocusInput: (focusInput) => set({ focusInput }),
}));
