import { describe, expect, it } from "vitest";
import type { Appointment, Service, User } from "../../common/api";
import { finishFormFor, resplit, toggleService, visitArgs } from "./finishing";

const CATALOGUE: Service[] = [
  { id: "s1", name: "Corte Premium", price: 50, commission_rate: 50, duration: 30 },
  { id: "s2", name: "Barba Terapia", price: 35, commission_rate: 50, duration: 30 },
];
const PROS: User[] = [
  { id: "u1", name: "Brisel", role: "barber", avatar_url: null, service_commissions: '{"s2":40}', show_in_agenda: 1 },
  { id: "u2", name: "Lumo", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 },
];
const APPOINTMENT = {
  id: "a1",
  client_id: "c1",
  client_name: "Vusco",
  user_id: "u1",
  service_name: "Corte Premium",
  notes: null,
} as Appointment;

describe("the finish form", () => {
  it("starts from the appointment: its service, the gross as total, pix, no tip", () => {
    const form = finishFormFor(APPOINTMENT, PROS, CATALOGUE);
    expect(form).toMatchObject({ userId: "u1", services: ["Corte Premium"], total: 50, commission: 25, paymentMethod: "pix", tip: 0, notes: "" });
  });

  it("adds a service keeping the total, then a typed total rescales; the arguments carry every value and the appointment", () => {
    let form = finishFormFor(APPOINTMENT, PROS, CATALOGUE);
    form = resplit({ ...form, services: toggleService(form.services, "Barba Terapia") }, PROS, CATALOGUE);
    expect(form.total).toBe(50);
    expect(form.commission).toBe((25 + 14) * (50 / 85));
    form = resplit({ ...form, total: 80, totalText: "80" }, PROS, CATALOGUE);
    expect(form.commission).toBe(39 * (80 / 85));
    form = { ...form, tip: 5, notes: "  pente 2 ", paymentMethod: "cash" };
    expect(visitArgs(form, APPOINTMENT, PROS, CATALOGUE)).toEqual({
      clientId: "c1",
      userId: "u1",
      services: ["Corte Premium", "Barba Terapia"],
      totalAmount: 80,
      paymentMethod: "cash",
      notes: "pente 2",
      tipAmount: 5,
      commissionAmount: 39 * (80 / 85),
      servicesDetailed:
        '[{"id":"s1","name":"Corte Premium","price":50,"commission_rate":50,"commission_paid":25},' +
        '{"id":"s2","name":"Barba Terapia","price":35,"commission_rate":40,"commission_paid":14}]',
      appointmentId: "a1",
    });
  });

  it("another professional's rates apply after the change", () => {
    let form = finishFormFor(APPOINTMENT, PROS, CATALOGUE);
    form = resplit({ ...form, services: ["Corte Premium", "Barba Terapia"], total: 85 }, PROS, CATALOGUE);
    expect(resplit({ ...form, userId: "u2" }, PROS, CATALOGUE).commission).toBe(42.5);
  });

  it("toggling removes a selected name and appends a new one at the end", () => {
    expect(toggleService(["A", "B"], "A")).toEqual(["B"]);
    expect(toggleService(["B"], "A")).toEqual(["B", "A"]);
  });
});
