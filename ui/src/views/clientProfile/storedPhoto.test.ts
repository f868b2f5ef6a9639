import { afterEach, describe, expect, it, vi } from "vitest";
import { whenNearScreen } from "./storedPhoto";

afterEach(() => vi.unstubAllGlobals());

/** An IntersectionObserver the test drives: it reports what the test says. */
function fakeObservers() {
  const made: { report: (near: boolean) => void; observed: Element[]; disconnected: boolean; margin?: string }[] = [];
  class FakeObserver {
    constructor(callback: (entries: { isIntersecting: boolean }[]) => void, options?: { rootMargin?: string }) {
      const record = { report: (near: boolean) => callback([{ isIntersecting: near }]), observed: [] as Element[], disconnected: false, margin: options?.rootMargin };
      made.push(record);
      this.observe = (element: Element) => record.observed.push(element);
      this.disconnect = () => (record.disconnected = true);
    }
    observe: (element: Element) => void;
    disconnect: () => void;
  }
  vi.stubGlobal("IntersectionObserver", FakeObserver);
  return made;
}

describe("whenNearScreen", () => {
  it("shows once, when the element first comes near the screen", () => {
    const observers = fakeObservers();
    const show = vi.fn();
    const element = document.createElement("img");
    whenNearScreen(element, show);
    expect(observers[0].observed).toEqual([element]);
    expect(observers[0].margin).toBe("0px");
    observers[0].report(false);
    expect(show).not.toHaveBeenCalled();
    observers[0].report(true);
    expect(show).toHaveBeenCalledTimes(1);
    expect(observers[0].disconnected).toBe(true);
  });

  it("shows nothing once stopped, and at once where nothing can tell", () => {
    const observers = fakeObservers();
    const show = vi.fn();
    whenNearScreen(document.createElement("img"), show)();
    expect(observers[0].disconnected).toBe(true);
    whenNearScreen(null, show);
    expect(show).toHaveBeenCalledTimes(1);
    vi.stubGlobal("IntersectionObserver", undefined);
    whenNearScreen(document.createElement("img"), show);
    expect(show).toHaveBeenCalledTimes(2);
  });
});
