// Stored photos: a profile names each readable photo by its address on the host's own scheme, and
// the page loads the picture itself through the bridge when it shows it.
import { fetchPhoto } from "../../bridge/core";
import { PHOTO_PATH, SCHEME_ORIGIN } from "../../bridge/protocol";

/** Whether a photo's `file_path` is a stored photo's address (rather than a data URL or a path). */
export function isStoredPhotoAddress(value: string | null | undefined): value is string {
  return typeof value === "string" && value.startsWith(SCHEME_ORIGIN + PHOTO_PATH);
}

/** The picture at a stored photo's address, or its smaller copy for a gallery tile; rejects with the host's text. */
export function loadStoredPhoto(address: string, tile: boolean): Promise<Blob> {
  return fetchPhoto(address, tile);
}
