import { describe, expect, it } from "vitest";
import type { Client } from "../../common/api";
import { clientOptionText, firstMatch, foldForSearch, matchingClients, searchKeys } from "./clientSearch";

const client = (name: string, phone: string) => ({ id: name, name, phone }) as Client;

const CLIENTS = [
  client("João Araújo", "(11) 98888-1234"),
  client("JOANA Dias", ""),
  client("Iñaki Souza", "11 97777-0000"),
  client("Zeca Prado", "(21) 3333-5678"),
];
const KEYS = searchKeys(CLIENTS);
const names = (positions: number[]) => positions.map((i) => CLIENTS[i].name);

describe("the booking form's client search", () => {
  it.each([
    ["João", "joao"],
    ["ÁÉÍÓÚ Ç ñ Ü", "aeiou c n u"],
    ["Zeca", "zeca"],
  ])("folds %j to %j", (text, folded) => {
    expect(foldForSearch(text)).toBe(folded);
  });

  it.each([
    { search: "", shown: ["João Araújo", "JOANA Dias", "Iñaki Souza", "Zeca Prado"] },
    { search: "joa", shown: ["João Araújo", "JOANA Dias"] },
    { search: "ARAUJO", shown: ["João Araújo"] },
    { search: "inaki", shown: ["Iñaki Souza"] },
    { search: "Íñ", shown: ["Iñaki Souza"] },
    { search: "98888", shown: ["João Araújo"] },
    { search: "(21)", shown: ["Zeca Prado"] },
    // The phone as stored: digits apart in it are not found together.
    { search: "988881234", shown: [] },
    // Name and phone are searched apart, never across.
    { search: "prado (21", shown: [] },
    { search: "xyz", shown: [] },
  ])("$search shows $shown", ({ search, shown }) => {
    expect(names(matchingClients(KEYS, search))).toEqual(shown);
  });

  it("keeps the chosen client among what it shows, in list order", () => {
    expect(names(matchingClients(KEYS, "zeca", 1))).toEqual(["JOANA Dias", "Zeca Prado"]);
  });

  it.each([
    { search: "a", first: 0 },
    { search: "SOUZA", first: 2 },
    { search: "3333", first: 3 },
    { search: "xyz", first: null },
    { search: "", first: null },
  ])("Return on $search chooses $first", ({ search, first }) => {
    expect(firstMatch(KEYS, search)).toBe(first);
  });

  it("names a client by name and phone as the list shows it", () => {
    expect(clientOptionText(CLIENTS[0])).toBe("João Araújo ((11) 98888-1234)");
    expect(clientOptionText(CLIENTS[1])).toBe("JOANA Dias ");
  });
});
