import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";
import folderBorders from "./eslint/folderBorders.js";

export default tseslint.config(
  { ignores: ["dist/", "dist-bridge/", "node_modules/"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    rules: {
      // The compiler's own convention (noUnusedParameters): a leading underscore marks a parameter
      // that is there for its place in a signature.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { page: folderBorders },
    rules: { "page/folder-borders": "error" },
  },
  {
    // A form element left behind by a closed form keeps all it held (see common/Form.tsx).
    files: ["src/**/*.tsx"],
    ignores: ["src/common/Form.tsx", "src/**/*.test.tsx"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: "JSXOpeningElement[name.name='form']", message: "Use Form from common/Form: it empties itself once closed." },
      ],
    },
  },
);
