import { isPinLengthValid } from "../common/pin";
import type { Args, updateUser, User } from "../common/api";

/** The form's own checks, in order; null when the input may be saved. */
export function checkProfileSettings(name: string, pin: string, confirmation: string): string | null {
  if (name.trim() === "") return "O nome não pode ficar em branco.";
  if (pin !== "" || confirmation !== "") {
    if (pin !== confirmation) return "Os PINs digitados não coincidem.";
    if (!isPinLengthValid(pin)) return "O PIN deve conter entre 4 e 6 dígitos numéricos.";
  }
  return null;
}

/** Arguments of `update_user`: the role and the agenda flag stay as they are. */
export function profileUpdateArgs(user: User, name: string, pin: string, avatar: string): Args<typeof updateUser> {
  return {
    id: user.id,
    name: name.trim(),
    pin: pin === "" ? null : pin,
    role: user.role,
    avatarUrl: avatar === "" ? null : avatar,
    showInAgenda: user.show_in_agenda,
  };
}
