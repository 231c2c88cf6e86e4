import { AuthenticationScreen } from "@/components/auth";

export default function AuthenticationPage() {
  return <AuthenticationScreen />;
}
