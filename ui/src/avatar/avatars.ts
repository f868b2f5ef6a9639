export interface AvatarPreset {
  id: string;
  label: string;
  image: string;
}

const portrait = (photo: string) => `https://images.unsplash.com/${photo}?w=200&h=200&fit=crop`;

export const AVATAR_PRESETS: readonly AvatarPreset[] = [
  { id: "avatar_barber", label: "Barbeiro Clássico", image: portrait("photo-1507003211169-0a1dd7228f2d") },
  { id: "avatar_lumo", label: "Estilo Vintage 1", image: portrait("photo-1500648767791-00dcc994a43e") },
  { id: "avatar_brisel", label: "Estilo Vintage 2", image: portrait("photo-1472099645785-5658abf4ff4e") },
  { id: "avatar_vusco", label: "Estilo Moderno", image: portrait("photo-1519085360753-af0119f7cbe7") },
  { id: "avatar_vintage1", label: "Corte Navalha", image: portrait("photo-1506794778202-cad84cf45f1d") },
  { id: "avatar_vintage2", label: "Cadeira Retro", image: portrait("photo-1527980965255-d3b416303d12") },
  { id: "avatar_vintage3", label: "Toalha Quente", image: portrait("photo-1535713875002-d1d0cf377fde") },
  { id: "avatar_vintage4", label: "Barba Terapia", image: portrait("photo-1599566150163-29194dcaad36") },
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
