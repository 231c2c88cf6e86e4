import { errorText, invoke } from "@/lib/bridge";

// The packed project in the temporary folder: read through the shell's scoped file service,
// removed once the run no longer needs it, since it holds the project's sources.

export async function readArchive(path: string): Promise<Uint8Array> {
  const bytes = await invoke<number[] | Uint8Array>("plugin:fs|read_file", { path });
  return bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
}

export async function removeArchive(path: string): Promise<void> {
  try {
    await invoke("remove_deployment_package", { packagePath: path });
  } catch (error) {
    console.error("[Deployment] Failed to remove the package:", errorText(error));
  }
}
