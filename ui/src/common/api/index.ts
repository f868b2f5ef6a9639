// The page's one way to the host: its commands and the records they carry.
export * from "./commands";
export type * from "./records";
