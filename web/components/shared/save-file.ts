const BLOB_LIFETIME_MS = 60_000;

// Offers a text to the web view as a downloaded file (the shell saves it in the downloads folder).
export function saveTextFile(name: string, text: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The web view reads the blob after the click returns; it is let go a while later.
  setTimeout(() => URL.revokeObjectURL(url), BLOB_LIFETIME_MS);
}
