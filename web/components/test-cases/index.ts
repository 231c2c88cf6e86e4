export { TestCasesPage } from "./test-cases-page";
