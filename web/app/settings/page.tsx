import { SettingsPage } from "@/components/settings";

export default function Page() {
  return <SettingsPage />;
}
