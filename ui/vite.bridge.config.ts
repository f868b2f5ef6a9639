// The bridge the host injects into the page: one classic script (an IIFE that defines no global
// name), built beside the page into dist-bridge/ and embedded into the program by its build.
import { defineConfig } from "vite";

export default defineConfig({
  clearScreen: false,
  publicDir: false,
  build: {
    target: "es2021",
    outDir: "dist-bridge",
    emptyOutDir: true,
    rollupOptions: {
      input: "src/bridge/injected.ts",
      output: { format: "iife", entryFileNames: "bridge.js" },
    },
  },
});
