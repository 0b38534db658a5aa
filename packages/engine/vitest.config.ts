import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    // A ceiling, not a budget: the engine's tests take milliseconds, but a loaded machine must not fail them on the
    // default 5 s.
    testTimeout: 60000,
  },
});
