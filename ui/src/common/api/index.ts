// The page's one way to the host: its commands, the records they carry, and the stored photos.
export * from "./commands";
export * from "./photos";
export type * from "./records";
