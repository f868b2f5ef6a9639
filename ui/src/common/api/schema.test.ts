import { describe, expect, it } from "vitest";
import { boolean, departures, integer, list, nothing, nullable, number, pair, record, text } from "./schema";

const row = record("Row", { id: text(), amount: number, count: integer, open: boolean, note: nullable(text()) });
const GOOD = { id: "a", amount: 1.5, count: 2, open: true, note: null };

describe("departures", () => {
  it.each([
    ["a matching record", row, GOOD, []],
    ["a text where a nullable text is", row, { ...GOOD, note: "x" }, []],
    ["a renamed key", row, { id: "a", amount: 1.5, count: 2, open: true, notes: null }, ["reply: Row keys [id, amount, count, open, notes], expected [id, amount, count, open, note]"]],
    ["keys in another order", row, { amount: 1.5, id: "a", count: 2, open: true, note: null }, ["reply: Row keys [amount, id, count, open, note], expected [id, amount, count, open, note]"]],
    ["a missing key", row, { id: "a", amount: 1.5, count: 2, open: true }, ["reply: Row keys [id, amount, count, open], expected [id, amount, count, open, note]"]],
    ["a number sent as text", row, { ...GOOD, amount: "1.5" }, ["reply.amount: expected number, found string"]],
    ["a fraction where an integer is", row, { ...GOOD, count: 2.5 }, ["reply.count: expected integer, found number"]],
    ["null where a value is required", row, { ...GOOD, id: null }, ["reply.id: expected text, found null"]],
    ["a list where a record is", row, [GOOD], ["reply: expected Row, found list"]],
    ["a bad item of a list", list(row), [GOOD, { ...GOOD, open: 1 }], ["reply[1].open: expected boolean, found number"]],
    ["a pair", pair(text(), text()), ["08:00", "19:00"], []],
    ["a pair of three", pair(text(), text()), ["08:00", "19:00", "x"], ["reply: expected pair of text and text, found list"]],
    ["nothing", nothing, null, []],
    ["something where nothing is", nothing, {}, ["reply: expected null, found object"]],
  ])("%s", (_case, schema, value, expected) => {
    expect(departures(schema.shape, value)).toEqual(expected);
  });

  it("with requireItems, an empty list leaves its records unchecked and says so", () => {
    expect(departures(list(row).shape, [])).toEqual([]);
    expect(departures(list(row).shape, [], "reply", true)).toEqual(["reply: an empty list checks no Row"]);
  });
});
