export { useProjectTabStore, RECENT_PROJECTS_KEY, WIDGETS_PORT_KEY, RECENT_PROJECTS_LIMIT, PROJECT_SWITCHED_EVENT } from "./project-tabs";
export type { ProjectRecord, ProjectTab, ProjectAuth, ProjectTabStore, ProjectConnectionType } from "./project-tabs";
export { useStudioStore, STUDIO_KEYS, STUDIO_SECRET_KEYS, DEFAULT_SYSTEM_PROMPT, DEFAULT_TEMPERATURE } from "./studio-store";
export type {
  StudioStore, StudioAccessErrorState, StudioAccessErrorCode, StudioUsageStatus, CloudUser, CloudOrganization,
  OAuthStateRecord, ConnectionStatus, CursorCapabilities, StrictMode, LoadingFlag,
} from "./studio-store";
export { getAllowedModels, getProviders, FALLBACK_MODELS, DEFAULT_MODEL, FREE_MODELS_ENABLED } from "./model-catalogue";
export type { ModelInfo, ModelAccess } from "./model-catalogue";
export { keepTabsForReload, takeKeptTabs, KEPT_TABS_KEY } from "./kept-tabs";
export type { KeptTab } from "./kept-tabs";
export { useServerListStore, listViewOf, SERVER_LISTS, IDLE_LIST } from "./server-list-state";
export type { ListCut, ServerList, ServerListState, ServerListStatus } from "./server-list-state";
