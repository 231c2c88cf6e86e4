import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

import { scaled } from "./tests/support/time-scale";

export default defineConfig({
  resolve: { alias: { "@": fileURLToPath(new URL(".", import.meta.url)) } },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // The suite shares the machine with the native build and tests.
    maxWorkers: 2,
    testTimeout: scaled(10000),
    hookTimeout: scaled(10000),
    setupFiles: ["tests/support/time-scale-setup.ts"],
  },
});
