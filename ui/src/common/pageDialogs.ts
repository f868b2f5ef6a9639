// The window regains focus when a dialog that the page itself opened closes (file chooser, save or
// open dialog, print). That is not the user coming back to the program, so it must not send them to
// the dashboard. Dialog openers mark their dialogs here; the foreground rule asks before acting.

/** Focus that arrives this soon after a page dialog closed still belongs to that dialog. */
export const PAGE_DIALOG_GRACE_MS = 1500;

let openDialogs = 0;
let lastClosedAt = Number.NEGATIVE_INFINITY;

export function markPageDialogOpened(): void {
  openDialogs += 1;
}

export function markPageDialogClosed(now: number = Date.now()): void {
  if (openDialogs > 0) openDialogs -= 1;
  lastClosedAt = now;
}

/**
 * Whether a focus or visibility return comes from a page dialog. Page dialogs are modal, so a return
 * while one is marked open means it has just closed (some file choosers report no cancel): the mark
 * is cleared here, and the grace time covers the second event of the same return.
 */
export function consumeReturnFromPageDialog(now: number = Date.now()): boolean {
  if (openDialogs > 0) {
    openDialogs = 0;
    lastClosedAt = now;
    return true;
  }
  return now - lastClosedAt < PAGE_DIALOG_GRACE_MS;
}

/** Runs a dialog (native open/save, print) with its mark set for its whole duration. */
export async function withPageDialog<T>(run: () => T | Promise<T>): Promise<T> {
  markPageDialogOpened();
  try {
    return await run();
  } finally {
    markPageDialogClosed();
  }
}

/** Opens a file field's chooser, marked until a file is chosen or the chooser is cancelled. */
export function openFileChooser(input: HTMLInputElement): void {
  markPageDialogOpened();
  const done = () => {
    input.removeEventListener("change", done);
    input.removeEventListener("cancel", done);
    markPageDialogClosed();
  };
  input.addEventListener("change", done);
  input.addEventListener("cancel", done);
  input.click();
}
