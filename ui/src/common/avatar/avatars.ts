// Portraits drawn by scripts/make-avatars.py and shipped with the page: they show without a network.
import avatarBarber from "../../assets/avatars/avatar_barber.png";
import avatarBrisel from "../../assets/avatars/avatar_brisel.png";
import avatarLumo from "../../assets/avatars/avatar_lumo.png";
import avatarVintage1 from "../../assets/avatars/avatar_vintage1.png";
import avatarVintage2 from "../../assets/avatars/avatar_vintage2.png";
import avatarVintage3 from "../../assets/avatars/avatar_vintage3.png";
import avatarVintage4 from "../../assets/avatars/avatar_vintage4.png";
import avatarVusco from "../../assets/avatars/avatar_vusco.png";

export interface AvatarPreset {
  id: string;
  label: string;
  image: string;
}

export const AVATAR_PRESETS: readonly AvatarPreset[] = [
  { id: "avatar_barber", label: "Barbeiro Clássico", image: avatarBarber },
  { id: "avatar_lumo", label: "Estilo Vintage 1", image: avatarLumo },
  { id: "avatar_brisel", label: "Estilo Vintage 2", image: avatarBrisel },
  { id: "avatar_vusco", label: "Estilo Moderno", image: avatarVusco },
  { id: "avatar_vintage1", label: "Corte Navalha", image: avatarVintage1 },
  { id: "avatar_vintage2", label: "Cadeira Retro", image: avatarVintage2 },
  { id: "avatar_vintage3", label: "Toalha Quente", image: avatarVintage3 },
  { id: "avatar_vintage4", label: "Barba Terapia", image: avatarVintage4 },
];

export const DEFAULT_AVATAR_ID = AVATAR_PRESETS[0].id;

/** True for a stored avatar that is itself an image source (address or data URL). */
export function isImageSource(value: string): boolean {
  return value.startsWith("http://") || value.startsWith("https://") || value.startsWith("data:image/");
}

/** Turns a stored `avatar_url` into an image source; unknown or missing values get the first preset. */
export function resolveAvatarUrl(value: string | null | undefined): string {
  if (value && isImageSource(value)) return value;
  const preset = AVATAR_PRESETS.find((p) => p.id === value);
  return (preset ?? AVATAR_PRESETS[0]).image;
}

/** A link typed in the address tab: refused unless it starts with the scheme as typed, stored trimmed. */
export function acceptAvatarLink(typed: string): { kind: "empty" } | { kind: "invalid" } | { kind: "ok"; url: string } {
  if (typed.trim() === "") return { kind: "empty" };
  if (!typed.startsWith("http://") && !typed.startsWith("https://")) return { kind: "invalid" };
  return { kind: "ok", url: typed.trim() };
}
