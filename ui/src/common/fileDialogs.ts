// The page's file dialogs: the shell's native save and open dialogs.
import { open, save, type OpenDialogOptions, type SaveDialogOptions } from "../bridge/dialog";

export type { DialogFilter } from "../bridge/dialog";

/** Shows the native save dialog; the chosen path, or null when the user cancels. */
export function saveFileDialog(options: SaveDialogOptions): Promise<string | null> {
  return save(Object.freeze(options));
}

/** Shows the native open dialog; the chosen path (the paths with `multiple`), or null on cancel. */
export function openFileDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openFileDialog(options: OpenDialogOptions): Promise<string | null>;
export function openFileDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return open(Object.freeze(options));
}

/** Shows the native folder chooser, opening at `defaultPath` when given; the folder, or null on cancel. */
export function chooseFolderDialog(options: { defaultPath?: string; title?: string }): Promise<string | null> {
  return open(Object.freeze({ ...options, directory: true, multiple: false })) as Promise<string | null>;
}
