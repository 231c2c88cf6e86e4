import { AuthorizationCallbackScreen } from "@/components/auth";

export default function AuthorizationCallbackPage() {
  return <AuthorizationCallbackScreen />;
}
