// Restores an archive through the host's one restore, showing each step in a status box; after a
// success the page starts again, since every loaded list and the session describe data that is gone.
import { importBackupFromPath } from "../../common/api";
import { RELOAD_AFTER_RESTORE_MS, RESTORE_RUNNING, restoreFailed, restoreSucceeded, type BackupStatus } from "./backupStatus";
import { reloadPage } from "./reloadPage";

export async function restoreArchive(zipPath: string, show: (status: BackupStatus) => void): Promise<void> {
  show(RESTORE_RUNNING);
  try {
    const reply = await importBackupFromPath({ zipPath });
    show(restoreSucceeded(reply));
    setTimeout(reloadPage, RELOAD_AFTER_RESTORE_MS);
  } catch (error) {
    show(restoreFailed(error));
  }
}
