import { useState } from "react";
import { User } from "lucide-react";
import { resolveAvatarUrl } from "./avatars";

interface AvatarProps {
  value: string | null | undefined;
  alt: string;
  className?: string;
  /** Use the value as given instead of resolving it (presets already are image sources). */
  src?: string;
}

// Without network the preset photos cannot load: a neutral figure stands in for the broken image.
export default function Avatar({ value, alt, className = "", src }: AvatarProps) {
  const source = src ?? resolveAvatarUrl(value);
  // A new source gets its own try: the failure is forgotten as soon as the source changes.
  const [triedSource, setTriedSource] = useState(source);
  const [failed, setFailed] = useState(false);
  if (triedSource !== source) {
    setTriedSource(source);
    setFailed(false);
  }

  if (failed) {
    return (
      <div
        role="img"
        aria-label={alt}
        title={alt}
        className={`flex items-center justify-center bg-border text-muted ${className}`}
      >
        <User className="h-1/2 w-1/2" />
      </div>
    );
  }
  return <img src={source} alt={alt} className={`object-cover ${className}`} onError={() => setFailed(true)} />;
}
