// The two file reads of the contract test. The page has no Node types, and these are all it needs.
declare module "node:fs" {
  export function existsSync(path: string): boolean;
  export function readFileSync(path: string, encoding: "utf8"): string;
}
