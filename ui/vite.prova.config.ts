// The test build: the application plus the grid's test page, into a folder of its own that a test executable
// packs (cmake -DORVANA_WEB_DIST=…). The product's build (vite.config.ts) never contains the test page.
import { defineConfig, mergeConfig } from "vite";
import { fileURLToPath } from "node:url";
import base from "./vite.config";

const qui = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default mergeConfig(
  base,
  defineConfig({
    build: {
      outDir: process.env.ORVANA_WEB_PROVA ?? qui("../build/web-prova"),
      rollupOptions: { input: { index: qui("./index.html"), "prova-griglia": qui("./prova-griglia.html") } },
    },
  }),
);
