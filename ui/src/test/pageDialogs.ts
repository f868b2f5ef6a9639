import { consumeReturnFromPageDialog, markPageDialogOpened } from "../common/pageDialogs";

/**
 * Forgets the page-dialog marks an earlier test left, through the module's own rules: a return
 * consumes every open mark and starts the grace time at its own moment, here the earliest there is.
 */
export function forgetPageDialogs(): void {
  markPageDialogOpened();
  consumeReturnFromPageDialog(Number.NEGATIVE_INFINITY);
}
