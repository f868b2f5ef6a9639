import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { consumeReturnFromPageDialog } from "./pageDialogs";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { chooseFolderDialog, openFileDialog, saveFileDialog } from "./fileDialogs";
import { forgetPageDialogs } from "../test/pageDialogs";

let bridge: FakeBridge;
let focusDuringDialog: boolean[];

beforeEach(() => {
  forgetPageDialogs();
  focusDuringDialog = [];
  bridge = installFakeBridge({
    // A focus return while the dialog is up belongs to the dialog, not to the user.
    "shell:dialog|save": () => {
      focusDuringDialog.push(consumeReturnFromPageDialog(Date.now()));
      return "/tmp/a.zip";
    },
    "shell:dialog|open": (args) => {
      focusDuringDialog.push(consumeReturnFromPageDialog(Date.now()));
      const options = args.options as { multiple?: boolean; directory?: boolean };
      if (options.directory) return "/media/pen";
      return options.multiple ? ["/tmp/a.zip", "/tmp/b.zip"] : null;
    },
  });
});
afterEach(() => {
  removeFakeBridge();
  forgetPageDialogs();
});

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

  it("count as the page's own dialogs while they are open", async () => {
    await saveFileDialog({});
    await openFileDialog({});
    await chooseFolderDialog({});
    expect(focusDuringDialog).toEqual([true, true, true]);
  });
});
