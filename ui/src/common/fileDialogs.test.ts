import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { chooseFolderDialog, openFileDialog, saveFileDialog } from "./fileDialogs";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge({
    "shell:dialog|save": () => "/tmp/a.zip",
    "shell:dialog|open": (args) => {
      const options = args.options as { multiple?: boolean; directory?: boolean };
      if (options.directory) return "/media/pen";
      return options.multiple ? ["/tmp/a.zip", "/tmp/b.zip"] : null;
    },
  });
});
afterEach(() => removeFakeBridge());

describe("file dialogs", () => {
  it("send their options read-only and give the shell's answer", async () => {
    const options = { filters: [{ name: "Arquivos Zip", extensions: ["zip"] }], defaultPath: "b.zip" };
    await expect(saveFileDialog(options)).resolves.toBe("/tmp/a.zip");
    expect(Object.isFrozen(options)).toBe(true);
    expect(bridge.calls[0]).toEqual({ cmd: "shell:dialog|save", args: { options } });

    await expect(openFileDialog({ multiple: false })).resolves.toBeNull();
    await expect(openFileDialog({ multiple: true })).resolves.toEqual(["/tmp/a.zip", "/tmp/b.zip"]);
  });

  it("choose one folder through the open dialog", async () => {
    await expect(chooseFolderDialog({ defaultPath: "/media" })).resolves.toBe("/media/pen");
    expect(bridge.calls[0]).toEqual({
      cmd: "shell:dialog|open",
      args: { options: { defaultPath: "/media", directory: true, multiple: false } },
    });
  });
});
