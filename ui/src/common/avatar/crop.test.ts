import { afterEach, describe, expect, it, vi } from "vitest";
import { centredSquare, cropAvatarFile } from "./crop";

describe("centredSquare", () => {
  it.each([
    [1200, 800, { x: 200, y: 0, side: 800 }],
    [800, 1200, { x: 0, y: 200, side: 800 }],
    [300, 300, { x: 0, y: 0, side: 300 }],
    [101, 100, { x: 0.5, y: 0, side: 100 }],
  ])("%ix%i", (w, h, crop) => expect(centredSquare(w, h)).toEqual(crop));
});

describe("cropAvatarFile", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  function stubImage(width: number, height: number, loads = true) {
    class FakeImage {
      naturalWidth = width;
      naturalHeight = height;
      width = width;
      height = height;
      onload: (() => void) | null = null;
      onerror: (() => void) | null = null;
      set src(_value: string) {
        queueMicrotask(() => (loads ? this.onload?.() : this.onerror?.()));
      }
    }
    vi.stubGlobal("Image", FakeImage);
  }

  it("draws the centre square of a 1200x800 photo onto 300x300 and encodes JPEG at 0.88", async () => {
    stubImage(1200, 800);
    const drawImage = vi.fn();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue({ drawImage } as never);
    const toDataURL = vi.spyOn(HTMLCanvasElement.prototype, "toDataURL").mockReturnValue("data:image/jpeg;base64,AA");

    const url = await cropAvatarFile(new File(["x"], "p.jpg", { type: "image/jpeg" }));

    expect(url).toBe("data:image/jpeg;base64,AA");
    expect(drawImage).toHaveBeenCalledWith(expect.anything(), 200, 0, 800, 800, 0, 0, 300, 300);
    expect(toDataURL).toHaveBeenCalledWith("image/jpeg", 0.88);
    const canvas = toDataURL.mock.instances[0] as unknown as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([300, 300]);
  });

  it("fails when the image cannot be loaded", async () => {
    stubImage(10, 10, false);
    await expect(cropAvatarFile(new File(["x"], "p.jpg", { type: "image/jpeg" }))).rejects.toThrow();
  });
});
