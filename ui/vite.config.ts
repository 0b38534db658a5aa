/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

// The build lands in ui/dist, which the core's build packs into the executable file by file.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    // The web view is a current WebKit: no legacy transforms needed.
    target: "es2022",
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    // A ceiling, not a budget: mounting a whole screen under jsdom takes a few seconds on an idle machine and many
    // times that on a loaded one, where the default 5 s (and once 20 s) failed good tests.
    testTimeout: 120000,
  },
});
