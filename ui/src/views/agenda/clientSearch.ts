// Finding a client for a booking by typing: the name or the phone, accents and case ignored.
import type { Client } from "../../common/api";

/** A text as the search compares it: lower case, accents dropped ("João" and "joao" match). */
export function foldForSearch(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

/** What the booking form's client list shows for a client: the name, a blank, the phone in brackets. */
export function clientOptionText(client: Client): string {
  return `${client.name} ${client.phone ? `(${client.phone})` : ""}`;
}

/**
 * Each client's folded name and phone, in list order, made once per client list so that a key
 * press only compares. The line break keeps a search from matching across name and phone.
 */
export function searchKeys(clients: readonly Client[]): string[] {
  return clients.map((client) => `${foldForSearch(client.name)}\n${foldForSearch(client.phone)}`);
}

/**
 * The positions in the list of the clients a search shows, in list order: every client for an
 * empty search. The chosen client stays among them even when it does not match, so the list
 * never loses what the form holds.
 */
export function matchingClients(keys: readonly string[], search: string, chosen = -1): number[] {
  const folded = foldForSearch(search);
  const shown: number[] = [];
  for (let i = 0; i < keys.length; i++) {
    if (i === chosen || keys[i].includes(folded)) shown.push(i);
  }
  return shown;
}

/** The client that Return in the search chooses: the first that matches a search typed, else none. */
export function firstMatch(keys: readonly string[], search: string): number | null {
  if (search === "") return null;
  const folded = foldForSearch(search);
  const index = keys.findIndex((key) => key.includes(folded));
  return index === -1 ? null : index;
}
