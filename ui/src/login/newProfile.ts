import { isPinLengthValid } from "../common/pin";

/**
 * Texts of the new-profile form: the owner variant while no administrator exists. The host decides the
 * new profile's role by the same rule, and asks for an administrator's PIN once one exists.
 */
export interface NewProfileTexts {
  heading: string;
  intro: string;
  nameLabel: string;
  namePlaceholder: string;
  submitLabel: string;
  success: string;
  missingName: string;
}

export const BARBER_TEXTS: NewProfileTexts = {
  heading: "Cadastrar Novo Barbeiro",
  intro: "Adicione um novo barbeiro à equipe da barbearia para atendimentos e relatórios.",
  nameLabel: "Nome do Barbeiro",
  namePlaceholder: "Ex: Brisel Quental",
  submitLabel: "Cadastrar Novo Barbeiro",
  success: "Barbeiro cadastrado com sucesso!",
  missingName: "Por favor, informe o nome do barbeiro.",
};

export const OWNER_TEXTS: NewProfileTexts = {
  heading: "Cadastrar Proprietário",
  intro: "Crie o perfil do dono da barbearia, com acesso administrativo completo ao sistema.",
  nameLabel: "Nome do Proprietário",
  namePlaceholder: "Ex: Lumo Varest",
  submitLabel: "Criar Perfil do Proprietário",
  success: "Perfil do proprietário cadastrado com sucesso!",
  missingName: "Por favor, informe o nome do proprietário.",
};

export function newProfileTexts(hasOwner: boolean): NewProfileTexts {
  return hasOwner ? BARBER_TEXTS : OWNER_TEXTS;
}

/** The form's own checks, in order; null when the input may be sent. */
export function checkNewProfile(name: string, pin: string, confirmation: string, hasOwner: boolean): string | null {
  if (name.trim() === "") return newProfileTexts(hasOwner).missingName;
  if (!isPinLengthValid(pin)) return "O PIN deve conter entre 4 e 6 dígitos numéricos.";
  if (pin !== confirmation) return "Os PINs digitados não coincidem.";
  return null;
}
