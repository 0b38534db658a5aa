// Copies Plus Jakarta Sans from its npm package into public/fonts under the names the page's stylesheet uses,
// so the font travels inside the application and is never fetched from the network.
import { copyFileSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const require = createRequire(import.meta.url);
const pacchetto = dirname(require.resolve("@fontsource-variable/plus-jakarta-sans/package.json"));
const destinazione = join(dirname(fileURLToPath(import.meta.url)), "..", "public", "fonts");
mkdirSync(destinazione, { recursive: true });
for (const [origine, nome] of [
  ["plus-jakarta-sans-latin-wght-normal.woff2", "PlusJakartaSans-latin.woff2"],
  ["plus-jakarta-sans-latin-ext-wght-normal.woff2", "PlusJakartaSans-latin-ext.woff2"],
]) {
  copyFileSync(join(pacchetto, "files", origine), join(destinazione, nome));
}
