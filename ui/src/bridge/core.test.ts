import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./core";

describe("invoke", () => {
  afterEach(() => {
    delete window.__QUIROVANA_IPC__;
  });

  it("passes the call to the host bridge", async () => {
    const host = { invoke: vi.fn().mockResolvedValue([1, 2]), transformCallback: vi.fn(), unregisterCallback: vi.fn(), photo: vi.fn() };
    window.__QUIROVANA_IPC__ = host;
    await expect(invoke("get_users")).resolves.toEqual([1, 2]);
    expect(host.invoke).toHaveBeenCalledWith("get_users", {});
  });

  it("rejects when no host bridge is present", async () => {
    await expect(invoke("get_users")).rejects.toBe("Error: bridge not available");
  });
});
