import { TestCasesPage } from "@/components/test-cases";

export default function Page() {
  return <TestCasesPage />;
}
