/** Up to seven base-36 characters after the point of a random fraction. */
export function newToastId(random: () => number = Math.random): string {
  return random().toString(36).substring(2, 9);
}
