import { describe, expect, it, vi } from "vitest";
import { testClient as client, testUser as user } from "../test/records";
import { canSeeView, functionKeyAction, refreshShared } from "./session";


describe("canSeeView", () => {
  it("keeps team, services and settings to administrators", () => {
    for (const view of ["team", "services", "settings"] as const) {
      expect(canSeeView(view, user("admin"))).toBe(true);
      expect(canSeeView(view, user("barber"))).toBe(false);
    }
    for (const view of ["dashboard", "agenda", "clients", "cash"] as const) {
      expect(canSeeView(view, user("barber"))).toBe(true);
    }
  });
});

describe("functionKeyAction", () => {
  const two = [client("c1"), client("c2")];
  it.each([
    ["F2 clears the client", "F2", user("barber"), false, two, { preventDefault: true, viewKey: "clients", selectedClient: null }],
    ["F3 opens the first client", "F3", user("barber"), false, two, { preventDefault: true, viewKey: "clients", selectedClient: "c1" }],
    ["F3 without clients shows the list", "F3", user("barber"), false, [], { preventDefault: true, viewKey: "clients" }],
    ["F5 for a professional only stops the reload", "F5", user("barber"), false, two, { preventDefault: true }],
    ["F5 for an admin, register closed", "F5", user("admin"), false, two, { preventDefault: true, viewKey: "cash", selectedClient: null, openCashForm: true }],
    ["F5 for an admin, register open", "F5", user("admin"), true, two, { preventDefault: true, viewKey: "cash", selectedClient: null, openCashForm: false }],
    ["other keys are left alone", "F4", user("admin"), false, two, null],
    ["logged out, keys are left alone", "F5", null, false, two, null],
  ])("%s", (_case, key, currentUser, cashOpen, clients, expected) => {
    expect(functionKeyAction(key, { currentUser, cashOpen, clients })).toEqual(expected);
  });
});

describe("refreshShared", () => {
  const metrics = { visits_count: 2, total_revenue: 80, active_cash_open: true, cash_amount: 130 };

  it("asks for the clients only after the figures arrived", async () => {
    const order: string[] = [];
    const invoke = vi.fn(async (cmd: string) => {
      order.push(cmd);
      return cmd === "get_dashboard_metrics" ? metrics : [client("c1")];
    });
    const setMetrics = vi.fn(() => order.push("setMetrics"));
    const setClients = vi.fn(() => order.push("setClients"));
    await refreshShared(invoke as never, { setMetrics, setClients });
    expect(order).toEqual(["get_dashboard_metrics", "setMetrics", "get_clients", "setClients"]);
    expect(setMetrics).toHaveBeenCalledWith(metrics);
  });

  it("a failure of the figures skips the clients and only logs", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const invoke = vi.fn(async () => {
      throw "database is locked";
    });
    const setClients = vi.fn();
    await refreshShared(invoke as never, { setMetrics: vi.fn(), setClients });
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(setClients).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});
