import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../test/fakeBridge";
import { testClient as client, testUser as user } from "../test/records";
import { functionKeyAction, refreshShared } from "./session";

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
  afterEach(() => removeFakeBridge());

  it("asks for the clients only after the figures arrived", async () => {
    const order: string[] = [];
    installFakeBridge({
      get_dashboard_metrics: () => (order.push("get_dashboard_metrics"), metrics),
      get_clients: () => (order.push("get_clients"), [client("c1")]),
    });
    const setMetrics = vi.fn(() => order.push("setMetrics"));
    const setClients = vi.fn(() => order.push("setClients"));
    await refreshShared({ setMetrics, setClients });
    expect(order).toEqual(["get_dashboard_metrics", "setMetrics", "get_clients", "setClients"]);
    expect(setMetrics).toHaveBeenCalledWith(metrics);
  });

  it("a failure of the figures skips the clients and only logs", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const bridge = installFakeBridge({
      get_dashboard_metrics: () => {
        throw "database is locked";
      },
    });
    const setClients = vi.fn();
    await refreshShared({ setMetrics: vi.fn(), setClients });
    expect(bridge.commands()).toEqual(["get_dashboard_metrics"]);
    expect(setClients).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});
