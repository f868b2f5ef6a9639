import type { User } from "./api";

export function isAdmin(user: User | null | undefined): boolean {
  return user?.role === "admin";
}

/** An owner exists once any profile has the administrator role. */
export function hasOwner(users: readonly User[]): boolean {
  return users.some(isAdmin);
}
