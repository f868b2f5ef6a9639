// Stored records for the page's tests, with only what a test cares about filled in.
import type { Client, Role, User } from "../common/api";

/** A profile; its id defaults to its role and its name to its id. */
export function testUser(role: Role, id: string = role, name: string = id): User {
  return { id, name, role, avatar_url: null, service_commissions: null, show_in_agenda: 1 };
}

/** A client with no birthday, notes or date; its name defaults to its id. */
export function testClient(id: string, name: string = id): Client {
  return { id, name, phone: "", birthday: null, notes: null, created_at: null };
}
