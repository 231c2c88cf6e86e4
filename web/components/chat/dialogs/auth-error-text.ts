// The title and text of the authentication-error dialog, chosen by the error message.
export function authErrorText(message: string): { title: string; text: string } {
  const m = message.toLowerCase();
  if (m.includes("expired")) return { title: "Token Expired", text: "Your authentication token has expired. Please re-authenticate to continue using this tool." };
  if (["required", "not set", "no token"].some((w) => m.includes(w))) {
    return { title: "Authentication Required", text: "This tool requires authentication. Please set up your JWT token or API key to access it." };
  }
  if (["unauthorized", "401", "403"].some((w) => m.includes(w))) {
    return { title: "Access Denied", text: "You don't have permission to access this resource. Please check your credentials or contact the administrator." };
  }
  if (m.includes("oauth")) return { title: "OAuth Error", text: "There was an issue with the OAuth authentication flow. Please try re-authenticating." };
  return { title: "Authentication Error", text: "An authentication error occurred. Please check your credentials and try again." };
}
