import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { listen } from "./event";
import { BLUR_EVENT, FOCUS_EVENT, getCurrentWindow } from "./window";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => removeFakeBridge());

describe("listen", () => {
  it("hands the host's bare payload to the handler under the event's name", async () => {
    const handler = vi.fn();
    await listen("shop://changed", handler);
    bridge.emit("shop://changed", { id: "c1", count: 2 });
    bridge.emit("shop://other", "ignored");
    expect(handler.mock.calls).toEqual([[{ event: "shop://changed", payload: { id: "c1", count: 2 } }]]);
  });

  it("stops on the page and on the host when unlistened", async () => {
    const handler = vi.fn();
    const off = await listen("shop://changed", handler);
    expect(bridge.listening("shop://changed")).toBe(true);
    off();
    await vi.waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toContain("shell:event|unlisten"));
    bridge.emit("shop://changed", 1);
    expect(handler).not.toHaveBeenCalled();
    // The host's listener goes by the id that its listen reply gave.
    expect(bridge.calls.find((c) => c.cmd === "shell:event|unlisten")?.args).toEqual({ event: "shop://changed", eventId: 1 });
    expect(bridge.listening("shop://changed")).toBe(false);
  });
});

describe("onFocusChanged", () => {
  it("turns the shell's focus and blur events (payload null) into true and false", async () => {
    const handler = vi.fn();
    const off = await getCurrentWindow().onFocusChanged(handler);
    bridge.emit(FOCUS_EVENT);
    bridge.emit(BLUR_EVENT);
    expect(handler.mock.calls).toEqual([[{ payload: true }], [{ payload: false }]]);
    off();
    bridge.emit(FOCUS_EVENT);
    expect(handler).toHaveBeenCalledTimes(2);
  });
});
