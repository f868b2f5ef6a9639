// The native open and save file dialogs.
import { invoke } from "./core";

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenDialogOptions {
  filters?: DialogFilter[];
  defaultPath?: string;
  multiple?: boolean;
  /** Chooses a folder instead of a file. */
  directory?: boolean;
  title?: string;
}
export interface SaveDialogOptions {
  filters?: DialogFilter[];
  defaultPath?: string;
  title?: string;
}

/** Resolves with the chosen path (or paths when `multiple`), or null when cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("shell:dialog|open", { options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("shell:dialog|save", { options });
}
