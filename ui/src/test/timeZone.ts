// Tests of local-time rules run in a chosen time zone: Node re-reads TZ whenever it is assigned.
import { afterEach } from "vitest";

const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const original = env.TZ;

export function setZone(zone: string): void {
  env.TZ = zone;
}

/** Puts the original zone back after each test of the calling file. */
export function restoreZoneAfterEach(): void {
  afterEach(() => {
    if (original === undefined) delete env.TZ;
    else env.TZ = original;
  });
}
