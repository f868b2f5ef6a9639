import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { consumeReturnFromPageDialog } from "./pageDialogs";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { openFileDialog, saveFileDialog } from "./fileDialogs";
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
      return (args.options as { multiple?: boolean }).multiple ? ["/tmp/a.zip", "/tmp/b.zip"] : null;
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

  it("count as the page's own dialogs while they are open", async () => {
    await saveFileDialog({});
    await openFileDialog({});
    expect(focusDuringDialog).toEqual([true, true]);
  });
});
