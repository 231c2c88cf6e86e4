export { ProjectManager } from "./project-manager";
export { SplashScreen, SPLASH_SHOWN_KEY, SPLASH_LINES } from "./splash-screen";
export { connectionApi, installConnectionApi, connectRecord, connectionErrorText } from "./connection-api";
export type { ConnectionApi } from "./connection-api";
export * from "./project-flows";
