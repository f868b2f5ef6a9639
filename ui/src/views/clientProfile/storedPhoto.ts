import { useEffect, useState, type RefObject } from "react";
import { loadStoredPhoto } from "../../common/api";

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
 * A stored photo's bytes as a data URL of the WebP type it is stored as (the engine leaves the
 * type of the scheme's answer out), encoded by the engine away from the page's script. Not an
 * object URL: the engine loads no blob: address in a page served from the program's own scheme.
 */
export function dataUrlOf(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob.type === "image/webp" ? blob : new Blob([blob], { type: "image/webp" }));
  });
}

/** A stored photo as the picture shows it: loading (null), loaded as a data URL, or failed (no url). */
export type StoredPhotoState = { address: string; url: string | null } | null;

/**
 * Loads the stored photo at `address` and gives it as a data URL: for a gallery tile (`tile`), its
 * smaller copy once `target` nears the screen. Null `address`: nothing is loaded.
 */
export function useStoredPhoto(address: string | null, target: RefObject<Element>, tile: boolean): StoredPhotoState {
  const [state, setState] = useState<StoredPhotoState>(null);
  useEffect(() => {
    if (address === null) return;
    let live = true;
    const load = () => {
      loadStoredPhoto(address, tile)
        .then(dataUrlOf)
        .then(
          (url) => {
            if (live) setState({ address, url });
          },
          () => {
            if (live) setState({ address, url: null });
          },
        );
    };
    const stop = tile ? whenNearScreen(target.current, load) : (load(), () => {});
    return () => {
      live = false;
      stop();
    };
  }, [address, tile, target]);
  return state !== null && state.address === address ? state : null;
}
