import { TasksPage } from "@/components/inspector/tasks";

export default function Tasks() {
  return <TasksPage />;
}
