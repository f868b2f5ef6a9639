// The team form's values, how they come from a profile, and the save sequence with its texts.
import type { User } from "../../common/types";
import { readCommissionOverrides, writeCommissionOverrides, type CommissionOverrides } from "./commissionOverrides";

export const TEAM_AVATARS = [
  { id: "avatar_barber", label: "Barbeiro Padrão" },
  { id: "avatar_lumo", label: "Lumo" },
  { id: "avatar_brisel", label: "Brisel" },
  { id: "avatar_vusco", label: "Vusco" },
] as const;

export const DEFAULT_TEAM_AVATAR = TEAM_AVATARS[0].id;

export interface ProfileFields {
  name: string;
  pin: string;
  role: string;
  /** A preset id, or any avatar stored by the profile settings (kept until one of the four is picked). */
  avatar: string;
  showInAgenda: boolean;
  overrides: CommissionOverrides;
}

export const NEW_PROFILE_FIELDS: ProfileFields = {
  name: "",
  pin: "",
  role: "barber",
  avatar: DEFAULT_TEAM_AVATAR,
  showInAgenda: true,
  overrides: new Map(),
};

/** The form for editing a profile. A stored overrides text that is no JSON object starts empty (and is replaced on save). */
export function fieldsFromProfile(user: User): ProfileFields {
  const reading = readCommissionOverrides(user.service_commissions);
  if (!reading.ok) console.error("Erro ao ler comissões customizadas:", reading.error);
  return {
    name: user.name,
    pin: "",
    role: user.role,
    avatar: user.avatar_url || DEFAULT_TEAM_AVATAR,
    showInAgenda: user.show_in_agenda !== 0,
    overrides: reading.ok ? reading.overrides : new Map(),
  };
}

export const NAME_REQUIRED_TEXT = "O nome é obrigatório.";
export const PIN_REQUIRED_TEXT = "O PIN é obrigatório para novos usuários.";

type Invoke = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** The form's own checks; the refusal's text, or null when the form may be sent. */
export function checkProfile(fields: ProfileFields, editing: User | null): string | null {
  if (fields.name === "") return NAME_REQUIRED_TEXT;
  if (!editing && fields.pin === "") return PIN_REQUIRED_TEXT;
  return null;
}

/** The success toast's text after the form was saved. */
export function savedProfileText(editing: User | null): string {
  return editing ? "Perfil atualizado com sucesso!" : "Novo profissional adicionado com sucesso!";
}

/**
 * Saves the form: the profile (update or create), then its overrides under the id of the profile
 * replied. A new profile is always created visible in the agenda; when the box was unticked it is
 * hidden with one update right after. The first failure rejects with the command's error.
 */
export async function sendProfile(invoke: Invoke, fields: ProfileFields, editing: User | null): Promise<void> {
  const avatarUrl = fields.avatar === "" ? null : fields.avatar;
  const update = (id: string, pin: string | null) =>
    invoke<User>("update_user", {
      id,
      name: fields.name,
      pin,
      role: fields.role,
      avatarUrl,
      showInAgenda: fields.showInAgenda ? 1 : 0,
    });
  let saved: User;
  if (editing) {
    saved = await update(editing.id, fields.pin === "" ? null : fields.pin);
  } else {
    saved = await invoke<User>("create_user", { name: fields.name, pin: fields.pin, role: fields.role, avatarUrl });
    if (!fields.showInAgenda) saved = await update(saved.id, null);
  }
  await invoke("update_user_commissions", {
    id: saved.id,
    serviceCommissions: writeCommissionOverrides(fields.overrides),
  });
}
