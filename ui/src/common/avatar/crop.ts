export const AVATAR_SIDE = 300;
export const AVATAR_JPEG_QUALITY = 0.88;

export interface SquareCrop {
  x: number;
  y: number;
  side: number;
}

/** The largest centred square of an image. */
export function centredSquare(width: number, height: number): SquareCrop {
  const side = Math.min(width, height);
  return { x: (width - side) / 2, y: (height - side) / 2, side };
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("image not loaded"));
    image.src = src;
  });
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

/** Reads an image file and returns its centre square as a 300x300 JPEG data URL. */
export async function cropAvatarFile(file: Blob): Promise<string> {
  const image = await loadImage(await readAsDataUrl(file));
  const crop = centredSquare(image.naturalWidth || image.width, image.naturalHeight || image.height);
  const canvas = document.createElement("canvas");
  canvas.width = AVATAR_SIDE;
  canvas.height = AVATAR_SIDE;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("canvas not available");
  context.drawImage(image, crop.x, crop.y, crop.side, crop.side, 0, 0, AVATAR_SIDE, AVATAR_SIDE);
  return canvas.toDataURL("image/jpeg", AVATAR_JPEG_QUALITY);
}
