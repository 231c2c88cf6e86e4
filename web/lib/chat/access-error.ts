import { StudioAccessError } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";

// Opens the gateway access-error dialog; `retry` runs before the dialog is cleared.
export function openAccessError(error: StudioAccessError, retry: () => Promise<void>): void {
  const store = useStudioStore.getState();
  store.setStudioAccessError({
    isOpen: true,
    errorCode: error.code,
    errorMessage: error.message,
    details: error.details,
    onClose: () => useStudioStore.getState().setStudioAccessError(null),
    onRetry: async () => {
      try {
        await retry();
      } finally {
        useStudioStore.getState().setStudioAccessError(null);
      }
    },
  });
}
