import { CONSOLE_PATHS, withBase } from "@/lib/cloud/cloud-service";
import { useStudioStore } from "@/lib/stores";

// The store's console sign-in address without `tail`.
function consoleBase(tail: string): string {
  const signIn = useStudioStore.getState().tinselGateAuthUrl;
  return signIn.endsWith(tail) ? signIn.slice(0, -tail.length) : signIn;
}

// The deployment's page sits below the studio's console section.
export const deploymentPageUrl = (deploymentId: string) =>
  withBase(consoleBase("/auth/login"), CONSOLE_PATHS.deployment(deploymentId));
// The console's own address (empty when the store has no sign-in address).
export const consoleHomeUrl = () => consoleBase(CONSOLE_PATHS.signIn);
export const newProjectPageUrl = () => withBase(consoleBase(CONSOLE_PATHS.signIn), CONSOLE_PATHS.newProject);
