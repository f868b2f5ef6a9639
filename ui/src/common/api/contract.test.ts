// The page's declarations of the host's commands against the real host. The unit tests' command
// replies test calls every command through the host's table and writes, per command, the keys and
// kinds of its arguments and its replies; here each must match what the page declares.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import * as api from "./commands";
import { departures, type Shape } from "./schema";

interface HostCommand {
  params: [string, string][];
  replies: unknown[];
}

type PageCommand = ((...args: never[]) => unknown) & { command: string; args: Record<string, { shape: Shape }>; reply: { shape: Shape } };

const PAGE_COMMANDS: PageCommand[] = (Object.values(api) as unknown[]).filter(
  (value): value is PageCommand => typeof value === "function" && "command" in value,
);

/** The host's name for an argument kind the page declares. */
function hostKind(shape: Shape): string {
  if (shape.kind === "nullable") return `optional_${hostKind(shape.of)}`;
  if (shape.kind === "list" && shape.of.kind === "text") return "text_list";
  return shape.kind;
}

const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
// `make test` names the file and requires it; a run of its own checks it when a test build left one.
const REQUIRED = env.QUIROVANA_COMMAND_REPLIES !== undefined;
// Held in a variable: Vite rewrites a literal `new URL("…", import.meta.url)` into a served address.
const TEST_BUILD_FILE = "../../../../build-asan/command-replies.json";
const FILE = env.QUIROVANA_COMMAND_REPLIES ?? decodeURIComponent(new URL(TEST_BUILD_FILE, import.meta.url).pathname);
const PRESENT = existsSync(FILE);

describe.runIf(PRESENT || REQUIRED)("the page's commands against the host's replies", () => {
  const host: Record<string, HostCommand> = PRESENT ? JSON.parse(readFileSync(FILE, "utf8")).commands : {};

  it("finds the host's replies", () => {
    expect(PRESENT, `${FILE} is missing: the unit tests' CommandReplies test writes it`).toBe(true);
  });
  if (!PRESENT) return;

  it("has one function for each of the host's commands, and no other", () => {
    expect(PAGE_COMMANDS.map((c) => c.command).sort()).toEqual(Object.keys(host).sort());
  });

  for (const command of PAGE_COMMANDS) {
    describe(command.command, () => {
      const declared = host[command.command] ?? { params: [], replies: [] };

      it("declares the host's argument keys and kinds, in its order", () => {
        const page = Object.entries(command.args).map(([key, schema]) => [key, hostKind(schema.shape)]);
        expect(page).toEqual(declared.params);
      });

      it("declares the shape of every reply", () => {
        expect(declared.replies.length, "the host's test called the command").toBeGreaterThan(0);
        expect(declared.replies.flatMap((reply) => departures(command.reply.shape, reply))).toEqual([]);
        // Lists must hold something in some reply, or the records inside them went unchecked.
        const filled = declared.replies.map((reply) => departures(command.reply.shape, reply, "reply", true));
        expect(filled.some((found) => found.length === 0), filled.flat().join("\n")).toBe(true);
      });
    });
  }
});
