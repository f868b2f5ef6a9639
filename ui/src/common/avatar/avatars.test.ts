import { describe, expect, it } from "vitest";
import { acceptAvatarLink, AVATAR_PRESETS, resolveAvatarUrl } from "./avatars";

const imageOf = (label: string) => AVATAR_PRESETS.find((p) => p.label === label)!.image;

describe("AVATAR_PRESETS", () => {
  it("lists the eight presets in order, each a distinct square portrait address", () => {
    expect(AVATAR_PRESETS.map((p) => p.id)).toEqual([
      "avatar_barber",
      "avatar_lumo",
      "avatar_brisel",
      "avatar_vusco",
      "avatar_vintage1",
      "avatar_vintage2",
      "avatar_vintage3",
      "avatar_vintage4",
    ]);
    expect(new Set(AVATAR_PRESETS.map((p) => p.image)).size).toBe(8);
    // Shipped with the page: no preset waits on the network.
    for (const p of AVATAR_PRESETS) expect(p.image).toMatch(new RegExp(`${p.id}\\.png$`));
  });
});

describe("resolveAvatarUrl", () => {
  const classic = imageOf("Barbeiro Clássico");
  it.each([
    ["a preset id", "avatar_vintage3", imageOf("Toalha Quente")],
    ["none", null, classic],
    ["undefined", undefined, classic],
    ["an empty text", "", classic],
    ["an unknown id", "avatar_nope", classic],
    ["an https address", "https://x.test/a.jpg", "https://x.test/a.jpg"],
    ["an http address", "http://x.test/a.jpg", "http://x.test/a.jpg"],
    ["a data URL", "data:image/jpeg;base64,AAAA", "data:image/jpeg;base64,AAAA"],
    ["a non-image data URL", "data:text/html,<b>", classic],
    ["a javascript address", "javascript:alert(1)", classic],
  ])("%s", (_case, value, expected) => {
    expect(resolveAvatarUrl(value)).toBe(expected);
  });
});

describe("acceptAvatarLink", () => {
  it.each([
    ["", { kind: "empty" }],
    ["   ", { kind: "empty" }],
    [" https://x.test/a.jpg", { kind: "invalid" }],
    ["ftp://x.test/a.jpg", { kind: "invalid" }],
    ["https://x.test/a.jpg   ", { kind: "ok", url: "https://x.test/a.jpg" }],
    ["http://x.test/a.jpg", { kind: "ok", url: "http://x.test/a.jpg" }],
  ])("%j", (typed, result) => expect(acceptAvatarLink(typed)).toEqual(result));
});
