// `npx vitest bench`: the birthday table over a shop of ten thousand clients, a third of them
// without a birthday.
import { bench } from "vitest";
import type { Client } from "../../common/api";
import { upcomingBirthdays } from "./birthdays";

const clients: Client[] = Array.from({ length: 10_000 }, (_, i) => ({
  id: `c${i}`,
  name: `Cliente ${String(i).padStart(5, "0")}`,
  phone: `(11) 9${String(i).padStart(4, "0")}-0000`,
  birthday: i % 3 === 0 ? null : `19${50 + (i % 50)}-${(i % 12) + 1}-${(i % 28) + 1}`,
  notes: null,
  created_at: null,
}));

bench("upcomingBirthdays, 10,000 clients", () => {
  upcomingBirthdays(clients);
});
