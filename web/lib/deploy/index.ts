export { runDeployment } from "./deployment-run";
export type { DeploymentStage, DeploymentTarget, RunProgress } from "./deployment-run";
export { DeploymentPoller, pollOutcome } from "./deployment-poller";
export type { PollOutcome } from "./deployment-poller";
export { presignBody, getPresignedUrl, markUploadComplete, getDeploymentStatus } from "./deployment-api";
export { nextPollDelay, POLL_BASE_MS, POLL_MAX_MS, POLL_AFTER_FAILURE_MS } from "./poll-interval";
export { deploymentPageUrl, newProjectPageUrl } from "./console-pages";
export { deploymentErrorText } from "./error-text";
