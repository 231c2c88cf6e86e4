import { listen } from "./shell";
import type { CliOutputPayload, ProgressPayload } from "./types";

export const onCliOutput = (handler: (payload: CliOutputPayload) => void) => listen("cli-output", handler);
export const onNpmInstallProgress = (handler: (payload: ProgressPayload) => void) => listen("npm-install-progress", handler);
export const onNodejsDownloadProgress = (handler: (payload: ProgressPayload) => void) => listen("nodejs-download-progress", handler);
