import { useRef } from "react";
import { isStoredPhotoAddress } from "../../common/api";
import { resolvePhotoUrl } from "./profile";
import { useStoredPhoto, type EarlyTile } from "./storedPhoto";

interface PhotoImageProps {
  filePath: string;
  alt: string;
  className: string;
  /** A gallery tile: its smaller copy, loaded only once it nears the screen (or already loading: `early`). */
  tile: boolean;
  early?: EarlyTile;
}

/**
 * A visit photo. A stored photo's picture is loaded through the bridge and decoded away from the
 * page's script, hidden until it is there; any other `file_path` goes to the image as it resolves.
 */
export default function PhotoImage({ filePath, alt, className, tile, early }: PhotoImageProps) {
  const element = useRef<HTMLImageElement>(null);
  const stored = isStoredPhotoAddress(filePath);
  const photo = useStoredPhoto(stored ? filePath : null, element, tile, early);
  const loading = tile ? "lazy" : undefined;
  if (!stored) return <img src={resolvePhotoUrl(filePath)} alt={alt} loading={loading} className={className} />;
  // Before its picture arrives the image stays invisible, so neither its text nor a broken frame
  // shows; a photo that could not be loaded shows no picture, as a missing file does. A tile's
  // picture is already fetched only as it nears the screen: the engine's own lazy loading would
  // only hold the picture back for a frame or two more.
  return (
    <img
      ref={element}
      src={photo?.url ?? undefined}
      alt={alt}
      decoding="async"
      className={photo === null ? `${className} invisible` : className}
    />
  );
}
