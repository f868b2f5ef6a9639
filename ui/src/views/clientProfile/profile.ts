import type { Args, Client, createVisit } from "../../common/api";

/**
 * A `file_path` that is a path names a photo whose file the host could not read. No scheme of the
 * program answers this one, so the photo shows as broken, as a missing file should, and no request
 * reaches the page's own scheme (which answers unknown paths with the page's document).
 */
const MISSING_FILE_ORIGIN = "asset://localhost/";

/** The image source of a photo's `file_path`: data URLs and web addresses as they are, a path as a missing file. */
export function resolvePhotoUrl(value: string | null | undefined): string {
  if (!value) return "";
  if (value.startsWith("data:image/") || value.startsWith("http://") || value.startsWith("https://")) return value;
  return MISSING_FILE_ORIGIN + encodeURIComponent(value);
}

/** A stored YYYY-MM-DD birthday as DD/MM/YYYY: its "-"-separated parts in reverse order. */
export function birthdayText(birthday: string): string {
  return birthday.split("-").reverse().join("/");
}

/** The WhatsApp web sender's address with the fixed invitation for this client. */
export function whatsappUrl(client: Pick<Client, "name" | "phone">): string {
  const digits = client.phone.replace(/\D/g, "");
  const message = `Olá ${client.name}! Faz tempo que não nos vemos na barbearia. Que tal agendar um corte para essa semana? Estaremos abertos das 9h às 20h. Aguardo você!`;
  return `https://web.whatsapp.com/send?phone=55${digits}&text=${encodeURIComponent(message)}`;
}

/** The arguments of the visit made for a client who has none, so that a photo has one to belong to. */
export function automaticVisitArgs(clientId: string, userId: string): Args<typeof createVisit> {
  return {
    clientId,
    userId,
    services: ["Corte de Cabelo"],
    totalAmount: 0,
    paymentMethod: "cash",
    notes: "Visita gerada automaticamente para registro de foto.",
    tipAmount: 0,
    commissionAmount: 0,
    servicesDetailed: "[]",
  };
}

export const AUTOMATIC_VISIT_FAILURE = "Para registrar uma foto, o caixa diário precisa estar aberto (F5). Erro: ";

/** A file's bytes as the array of numbers the command takes. An indexed loop: many times faster than Array.from on megabytes. */
export function byteArray(buffer: ArrayBuffer): number[] {
  const bytes = new Uint8Array(buffer);
  const out = new Array<number>(bytes.length);
  for (let i = 0; i < bytes.length; i += 1) out[i] = bytes[i];
  return out;
}

/** The photo command's arguments; empty texts go as null. */
export function photoArgs(clientId: string, visitId: string, imageBytes: number[], style: string, tools: string, products: string) {
  return {
    clientId,
    visitId,
    imageBytes,
    styleName: style === "" ? null : style,
    toolsUsed: tools === "" ? null : tools,
    productsUsed: products === "" ? null : products,
  };
}
