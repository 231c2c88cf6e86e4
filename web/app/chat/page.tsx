import { ChatScreen } from "@/components/chat";

export default function Page() {
  return <ChatScreen />;
}
