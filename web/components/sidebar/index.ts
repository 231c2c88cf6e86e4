export { Sidebar, SIDEBAR_COLLAPSED_KEY, SIDEBAR_TOGGLE_EVENT } from "./sidebar";
