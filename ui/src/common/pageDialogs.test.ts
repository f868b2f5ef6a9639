import { beforeEach, describe, expect, it } from "vitest";
import {
  consumeReturnFromPageDialog,
  markPageDialogClosed,
  markPageDialogOpened,
  openFileChooser,
  PAGE_DIALOG_GRACE_MS,
  withPageDialog,
} from "./pageDialogs";
import { forgetPageDialogs } from "../test/pageDialogs";

describe("page dialogs", () => {
  beforeEach(() => forgetPageDialogs());

  it("a return with no page dialog is a real return", () => {
    expect(consumeReturnFromPageDialog(1000)).toBe(false);
  });

  it("a return while a dialog is open belongs to it, and so does a second event right after", () => {
    markPageDialogOpened();
    expect(consumeReturnFromPageDialog(1000)).toBe(true);
    expect(consumeReturnFromPageDialog(1000 + PAGE_DIALOG_GRACE_MS - 1)).toBe(true);
    expect(consumeReturnFromPageDialog(1000 + PAGE_DIALOG_GRACE_MS)).toBe(false);
  });

  it("a return just after a dialog closed belongs to it; a later one is real", () => {
    markPageDialogOpened();
    markPageDialogClosed(5000);
    expect(consumeReturnFromPageDialog(5100)).toBe(true);
    expect(consumeReturnFromPageDialog(5000 + PAGE_DIALOG_GRACE_MS + 1)).toBe(false);
  });

  it("a chooser that never reports its end does not swallow later real returns", () => {
    markPageDialogOpened();
    expect(consumeReturnFromPageDialog(1000)).toBe(true);
    expect(consumeReturnFromPageDialog(60_000)).toBe(false);
  });

  it("withPageDialog marks the dialog while it runs, also when it fails", async () => {
    let seenDuring = false;
    await expect(
      withPageDialog(() => {
        seenDuring = consumeReturnFromPageDialog(Date.now());
        throw new Error("cancelled");
      }),
    ).rejects.toThrow("cancelled");
    expect(seenDuring).toBe(true);
    expect(consumeReturnFromPageDialog(Date.now())).toBe(true); // still in the grace time
  });

  it("openFileChooser marks until the field reports a choice or a cancel", () => {
    const input = document.createElement("input");
    input.type = "file";
    let clicked = false;
    input.addEventListener("click", (e) => {
      e.preventDefault();
      clicked = true;
    });
    openFileChooser(input);
    expect(clicked).toBe(true);
    input.dispatchEvent(new Event("cancel"));
    expect(consumeReturnFromPageDialog(Date.now())).toBe(true);
    expect(consumeReturnFromPageDialog(Date.now() + PAGE_DIALOG_GRACE_MS + 10)).toBe(false);
  });
});
