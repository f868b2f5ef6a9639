/**
 * The page's background as one small picture. The body's three radial gradients (index.css) are
 * drawn again by the engine, on the processor, wherever anything above them repaints: a view's
 * fade-in paid for them in every one of its frames. Each gradient is an ellipse sized by the page
 * (farthest corner), so its colour at a point depends only on where the point lies as a fraction
 * of the page's width and height: the same gradients drawn once into a small picture and stretched
 * over the page look the same, and a stretched picture is only copied. The stylesheet's gradients
 * stay underneath, shown until the picture is in.
 */

/** Where a gradient's centre lies, as in `radial-gradient(at …)`, in fractions of the page. */
export type GradientAt = "top left" | "top right" | "bottom center";

/** One of the body's gradients: its colour at the centre, fading to nothing at 50 % of its size. */
export interface PageGradient {
  at: GradientAt;
  rgb: readonly [number, number, number];
  alpha: number;
}

/** The body's colour and its gradients, topmost first as the stylesheet lists them. */
export const PAGE_COLOUR = "#0b0c10";
export const PAGE_GRADIENTS: readonly PageGradient[] = [
  { at: "top left", rgb: [31, 40, 51], alpha: 0.3 },
  { at: "top right", rgb: [197, 168, 128], alpha: 0.08 },
  { at: "bottom center", rgb: [11, 12, 16], alpha: 0.5 },
];

/** Where the gradients stop: half of the ellipse's size. */
export const GRADIENT_END = 0.5;

const CENTRES: Record<GradientAt, readonly [number, number]> = {
  "top left": [0, 0],
  "top right": [1, 0],
  "bottom center": [0.5, 1],
};

/**
 * The ellipse of a gradient at `at` in a box of `width` x `height` (shape ellipse, size farthest
 * corner): the one through the farthest corner whose radii keep the ratio of the distances to the
 * farthest sides, which is the closest-side ellipse scaled by the square root of two.
 */
export function gradientEllipse(at: GradientAt, width: number, height: number) {
  const [fx, fy] = CENTRES[at];
  const cx = fx * width;
  const cy = fy * height;
  const sideX = Math.max(cx, width - cx);
  const sideY = Math.max(cy, height - cy);
  return { cx, cy, rx: Math.SQRT2 * sideX, ry: Math.SQRT2 * sideY };
}

/** The picture's size: the gradients change by a few levels over the whole page, so a small one stretches without a step. */
export const PICTURE_WIDTH = 384;
export const PICTURE_HEIGHT = 216;

/** Draws the page's colour and gradients into a 2D context of `width` x `height`. */
export function drawPageBackground(context: CanvasRenderingContext2D, width: number, height: number): void {
  context.fillStyle = PAGE_COLOUR;
  context.fillRect(0, 0, width, height);
  for (const gradient of [...PAGE_GRADIENTS].reverse()) {
    const { cx, cy, rx, ry } = gradientEllipse(gradient.at, width, height);
    // A circle of radius 1 scaled into the ellipse; the colour fades in its own hue (as the
    // stylesheet's "transparent" does, the engine mixing premultiplied colours).
    context.setTransform(rx, 0, 0, ry, cx, cy);
    const colour = (alpha: number) => `rgba(${gradient.rgb.join(",")},${alpha})`;
    const fill = context.createRadialGradient(0, 0, 0, 0, 0, 1);
    fill.addColorStop(0, colour(gradient.alpha));
    fill.addColorStop(GRADIENT_END, colour(0));
    fill.addColorStop(1, colour(0));
    context.fillStyle = fill;
    context.fillRect(-cx / rx, -cy / ry, width / rx, height / ry);
  }
  context.setTransform(1, 0, 0, 1, 0, 0);
}

/**
 * Puts the picture under the body once it is made; the page keeps the stylesheet's gradients where
 * no canvas can be drawn. The address lives as long as the page.
 */
export function installPageBackground(doc: Document = document): void {
  const canvas = doc.createElement("canvas");
  canvas.width = PICTURE_WIDTH;
  canvas.height = PICTURE_HEIGHT;
  let context: CanvasRenderingContext2D | null = null;
  try {
    context = canvas.getContext("2d");
  } catch {
    context = null;
  }
  if (context === null) return;
  drawPageBackground(context, PICTURE_WIDTH, PICTURE_HEIGHT);
  canvas.toBlob((blob) => {
    // The canvas's own pixels are not needed once the picture is made.
    canvas.width = 0;
    canvas.height = 0;
    if (blob === null) return;
    doc.body.style.backgroundImage = `url("${URL.createObjectURL(blob)}")`;
    doc.body.style.backgroundSize = "100% 100%";
  });
}
