import { describe, expect, it } from "vitest";
import { serviceNames } from "./visitServices";

describe("serviceNames", () => {
  it.each([
    ['["Corte","Barba"]', ["Corte", "Barba"]],
    ["", []],
    ["[]", []],
    ["not json", []],
    ['{"a":1}', []],
  ])("services %j read as %j", (text, names) => expect(serviceNames(text)).toEqual(names));
});
