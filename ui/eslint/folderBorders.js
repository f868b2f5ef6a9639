// The page's folders have borders: shared code never reaches up into the app or a screen, and the
// screens reach each other only through common/. A relative import across a border fails the lint.
import path from "node:path";
import { fileURLToPath } from "node:url";

const SRC = fileURLToPath(new URL("../src/", import.meta.url));

/** Folders with no code of their own (images, fonts): anything may import them. */
const RESOURCES = new Set(["assets", "theme"]);

/** What the code of each folder may import besides its own folder and the resources. */
const BORDERS = {
  // The root: puts the login, the screens and the session together.
  app: "anything",
  // The host's bridge: knows nothing of the page.
  bridge: [],
  // Shared by every screen; reaches nothing above itself.
  common: ["bridge"],
  // The screens: the login, the profile settings, and each view under views/ (a folder of its own).
  login: ["common"],
  profile: ["common"],
  views: ["common"],
  // Test helpers: fakes of the host and records, only for tests.
  test: ["bridge", "common"],
};

const TEST_FILE = /\.(test|bench)\.tsx?$/;

/** The folder a path under src/ belongs to: its first folder, or views/<view>; files at the top are the root's. */
function folderOf(relative) {
  const parts = relative.split(path.sep);
  if (parts.length === 1) return { name: "app", kind: "app" };
  if (parts[0] === "views" && parts.length > 2) return { name: `views/${parts[1]}`, kind: "views" };
  return { name: parts[0], kind: parts[0] };
}

function mayImport(from, to, fromTest) {
  if (to.name === from.name || RESOURCES.has(to.kind)) return true;
  if (to.kind === "test") return fromTest;
  const allowed = BORDERS[from.kind];
  return allowed === "anything" || allowed.includes(to.name);
}

const rule = {
  meta: {
    type: "problem",
    docs: { description: "Keeps each folder of the page to the folders it may import." },
    schema: [],
    messages: {
      crossed: "{{from}}/ may not import from {{to}}/ ({{allowed}}).",
      testOnly: "test/ holds helpers for tests; {{from}}/ is shipped code.",
      unknown: "The folder {{from}}/ has no border yet: add it to eslint/folderBorders.js.",
    },
  },
  create(context) {
    const file = path.relative(SRC, context.filename);
    if (file.startsWith("..")) return {};
    const from = folderOf(file);
    const fromTest = TEST_FILE.test(file) || from.kind === "test";

    function check(node, source) {
      if (!source || typeof source.value !== "string" || !source.value.startsWith(".")) return;
      if (!(from.kind in BORDERS)) {
        context.report({ node, messageId: "unknown", data: { from: from.name } });
        return;
      }
      const target = path.relative(SRC, path.resolve(path.dirname(context.filename), source.value));
      if (target.startsWith("..")) return;
      const to = folderOf(target);
      if (mayImport(from, to, fromTest)) return;
      if (to.kind === "test") {
        context.report({ node: source, messageId: "testOnly", data: { from: from.name } });
        return;
      }
      const allowed = BORDERS[from.kind];
      const list = [from.kind === "views" ? "its own folder" : `${from.name}/`, ...allowed.map((name) => `${name}/`)];
      context.report({ node: source, messageId: "crossed", data: { from: from.name, to: to.name, allowed: `only ${list.join(", ")}` } });
    }

    return {
      ImportDeclaration: (node) => check(node, node.source),
      ExportNamedDeclaration: (node) => check(node, node.source),
      ExportAllDeclaration: (node) => check(node, node.source),
      ImportExpression: (node) => check(node, node.source),
      // A module mocked in a test is one the test depends on.
      CallExpression(node) {
        const callee = node.callee;
        const mocked = callee.type === "MemberExpression" && callee.object.name === "vi" && ["mock", "doMock"].includes(callee.property.name);
        if (mocked) check(node, node.arguments[0]);
      },
    };
  },
};

export default { rules: { "folder-borders": rule } };
