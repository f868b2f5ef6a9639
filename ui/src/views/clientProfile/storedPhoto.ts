import { useLayoutEffect, useState, type RefObject } from "react";
import { isStoredPhotoAddress, loadStoredPhoto } from "../../common/api";

/**
 * How far outside the screen a gallery picture starts loading: nowhere. A tile's copy is made in
 * a few milliseconds as it scrolls in, while rows made in advance would hold back the ones shown
 * when the gallery opens.
 */
const NEAR_SCREEN = "0px";

/** Calls `show` once `element` comes near the screen (at once where nothing can tell); returns the stop. */
export function whenNearScreen(element: Element | null, show: () => void): () => void {
  if (element === null || typeof IntersectionObserver === "undefined") {
    show();
    return () => {};
  }
  const observer = new IntersectionObserver(
    (entries) => {
      if (!entries.some((e) => e.isIntersecting)) return;
      observer.disconnect();
      show();
    },
    { rootMargin: NEAR_SCREEN },
  );
  observer.observe(element);
  return () => observer.disconnect();
}

/**
 * An address for a stored photo's bytes, as the WebP picture it is stored as (the engine leaves
 * the type of the scheme's answer out). The bytes stay where they are and the engine decodes them
 * away from the page's script; the address holds them until it is revoked.
 */
export function objectUrlOf(blob: Blob): string {
  return URL.createObjectURL(blob.type === "image/webp" ? blob : new Blob([blob], { type: "image/webp" }));
}

/** The most tiles a gallery's first screen shows: four columns of three rows on a shop's screens. */
export const FIRST_SCREEN_TILES = 12;

/** A gallery tile's load started before the tile was drawn, and its picture once it is in. */
export interface EarlyTile {
  load: Promise<Blob>;
  blob?: Blob;
}

/** The early loads of a gallery's tiles, by the photo's address. */
export type EarlyTiles = ReadonlyMap<string, EarlyTile>;

/**
 * Starts loading the tiles of a gallery's first screen (its first photos, those that are stored
 * photos) at once; resolves once they are all in, or after `waitMs`, whichever comes first, so
 * the view can be drawn with its first pictures rather than draw them one frame after another.
 */
export async function loadFirstTiles(filePaths: readonly string[], waitMs: number): Promise<EarlyTiles> {
  const tiles = new Map<string, EarlyTile>();
  for (const path of filePaths.slice(0, FIRST_SCREEN_TILES)) {
    if (!isStoredPhotoAddress(path) || tiles.has(path)) continue;
    const tile: EarlyTile = { load: loadStoredPhoto(path, true) };
    // A tile that is never drawn (the profile left at once) fails unheard; a drawn one hears it.
    tile.load.then((blob) => (tile.blob = blob), () => {});
    tiles.set(path, tile);
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<void>((resolve) => (timer = setTimeout(resolve, waitMs)));
  await Promise.race([Promise.allSettled([...tiles.values()].map((t) => t.load.then(() => {}))), late]);
  clearTimeout(timer);
  return tiles;
}

/** A stored photo as the picture shows it: loading (null), loaded at an object URL, or failed (no url). */
export type StoredPhotoState = { address: string; url: string | null } | null;

/**
 * Loads the stored photo at `address` and gives it at an object URL: for a gallery tile (`tile`),
 * its smaller copy once `target` nears the screen, or the `early` load already under way (an early
 * picture already in is shown in the very first frame). Null `address`: nothing is loaded. The URL
 * is revoked when the picture goes (or changes), so a profile left keeps none of its photos.
 */
export function useStoredPhoto(
  address: string | null,
  target: RefObject<Element>,
  tile: boolean,
  early?: EarlyTile,
): StoredPhotoState {
  const [state, setState] = useState<StoredPhotoState>(null);
  // Before the screen is painted: a picture that is already in then shows in the first frame.
  useLayoutEffect(() => {
    if (address === null) return;
    let live = true;
    let made: string | null = null;
    const show = (blob: Blob) => {
      made = objectUrlOf(blob);
      setState({ address, url: made });
    };
    const load = () => {
      (early?.load ?? loadStoredPhoto(address, tile)).then(
        (blob) => {
          if (live) show(blob);
        },
        () => {
          if (live) setState({ address, url: null });
        },
      );
    };
    let stop = () => {};
    if (early?.blob !== undefined) show(early.blob);
    else if (tile && early === undefined) stop = whenNearScreen(target.current, load);
    else load();
    const element = target.current;
    return () => {
      live = false;
      stop();
      if (made === null) return;
      // The engine keeps a decoded picture while an image element points at it, and an element
      // that is gone lives on until the page's next collection: letting go of the address here
      // hands its pixels back as the picture goes.
      if (element instanceof HTMLImageElement && element.getAttribute("src") === made) element.removeAttribute("src");
      URL.revokeObjectURL(made);
    };
  }, [address, tile, target, early]);
  return state !== null && state.address === address ? state : null;
}
