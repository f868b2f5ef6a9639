// Stored records for the page's tests, with only what a test cares about filled in.
import type { Client, Role, User, Visit } from "../common/api";

/** A profile; its id defaults to its role and its name to its id. */
export function testUser(role: Role, id: string = role, name: string = id): User {
  return { id, name, role, avatar_url: null, service_commissions: null, show_in_agenda: 1 };
}

/** A client with no birthday, notes or date; its name defaults to its id. */
export function testClient(id: string, name: string = id): Client {
  return { id, name, phone: "", birthday: null, notes: null, created_at: null };
}

/** A visit of no services and no money, as the host replies to its creation. */
export function testVisit(id: string, clientId = "c1", userId = "u1"): Visit {
  return {
    id,
    client_id: clientId,
    client_name: null,
    user_id: userId,
    barber_name: null,
    visit_date: "2026-01-01T09:00:00",
    services: "[]",
    total_amount: 0,
    payment_method: "cash",
    notes: null,
    tip_amount: 0,
    commission_amount: 0,
    services_detailed: "[]",
  };
}
