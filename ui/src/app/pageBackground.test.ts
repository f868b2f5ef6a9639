import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { GRADIENT_END, PAGE_COLOUR, PAGE_GRADIENTS, gradientEllipse } from "./pageBackground";

// Held in a variable: Vite rewrites a literal `new URL("…", import.meta.url)` into a served address.
const STYLESHEET = "../index.css";

describe("the page background's picture", () => {
  it.each([
    // A corner's ellipse reaches the opposite corner with radii in the page's proportions.
    ["top left", 1366, 768, { cx: 0, cy: 0, rx: 1366 * Math.SQRT2, ry: 768 * Math.SQRT2 }],
    ["top right", 1366, 768, { cx: 1366, cy: 0, rx: 1366 * Math.SQRT2, ry: 768 * Math.SQRT2 }],
    // From the middle of the bottom edge the farthest side across is half the width away.
    ["bottom center", 1366, 768, { cx: 683, cy: 768, rx: 683 * Math.SQRT2, ry: 768 * Math.SQRT2 }],
  ] as const)("draws the gradient at %s as the stylesheet's farthest-corner ellipse", (at, width, height, ellipse) => {
    const got = gradientEllipse(at, width, height);
    for (const key of ["cx", "cy", "rx", "ry"] as const) expect(got[key]).toBeCloseTo(ellipse[key], 9);
  });

  it("scales with the page, so that one small picture stretched over any window is the same", () => {
    for (const at of ["top left", "top right", "bottom center"] as const) {
      const small = gradientEllipse(at, 384, 216);
      const large = gradientEllipse(at, 1920, 1080);
      expect(large.rx / 1920).toBeCloseTo(small.rx / 384, 12);
      expect(large.ry / 1080).toBeCloseTo(small.ry / 216, 12);
      expect(large.cx / 1920).toBeCloseTo(small.cx / 384, 12);
      expect(large.cy / 1080).toBeCloseTo(small.cy / 216, 12);
    }
  });

  it("holds the colour and the gradients the stylesheet draws first, in its order", () => {
    const css = readFileSync(decodeURIComponent(new URL(STYLESHEET, import.meta.url).pathname), "utf8");
    const body = /(?<!,)\n {2}body \{([^}]*)\}/.exec(css)![1];
    expect(body).toContain(`background-color: ${PAGE_COLOUR};`);
    const listed = [...body.matchAll(/radial-gradient\(at ([a-z ]+), rgba\(([\d, .]+)\), transparent (\d+)%\)/g)].map(
      ([, at, rgba, end]) => ({ at, rgba: rgba.split(",").map(Number), end: Number(end) / 100 }),
    );
    expect(listed).toEqual(PAGE_GRADIENTS.map((g) => ({ at: g.at, rgba: [...g.rgb, g.alpha], end: GRADIENT_END })));
  });
});
