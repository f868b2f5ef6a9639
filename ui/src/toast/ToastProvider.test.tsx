import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastProvider, useToast, type ToastContextValue } from "./ToastProvider";
import { newToastId } from "./toastId";

let api: ToastContextValue;
function Grab() {
  const context = useToast();
  useLayoutEffect(() => {
    api = context;
  });
  return null;
}

const messages = () => screen.queryAllByRole("status").map((t) => t.textContent);

describe("ToastProvider", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("stacks toasts oldest first and removes each 4000 ms after it appeared", () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.success("Primeiro"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => api.error("Segundo"));
    expect(messages()).toEqual(["Primeiro", "Segundo"]);

    act(() => vi.advanceTimersByTime(2999));
    expect(messages()).toEqual(["Primeiro", "Segundo"]);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual(["Segundo"]);
    act(() => vi.advanceTimersByTime(1000));
    expect(messages()).toEqual([]);
  });

  it("leaves no timer behind once it is gone", () => {
    const { unmount } = render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.success("Salvo"));
    act(() => api.error("Falhou"));
    expect(vi.getTimerCount()).toBe(2);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("honours a given duration and the type's look", () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.warning("Atenção", 500));
    expect(screen.getByRole("status").className).toContain("bg-amber-950/95");
    act(() => vi.advanceTimersByTime(500));
    expect(messages()).toEqual([]);
  });

  it("closing by hand removes only that toast, and its timer later removes nothing else", () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.info("A"));
    act(() => vi.advanceTimersByTime(3000));
    act(() => api.info("B"));
    const first = screen.getAllByRole("status")[0];
    fireEvent.click(within(first).getByRole("button"));
    expect(messages()).toEqual(["B"]);
    act(() => vi.advanceTimersByTime(1000)); // A's timer fires
    expect(messages()).toEqual(["B"]);
  });

  it("keeps its functions for its whole life", () => {
    const { rerender } = render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    const before = api;
    act(() => api.info("x"));
    rerender(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    expect(api.success).toBe(before.success);
    expect(api.error).toBe(before.error);
  });
});

describe("useToast", () => {
  it("throws outside a provider", () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Grab />)).toThrow("useToast must be used within a ToastProvider");
    quiet.mockRestore();
  });
});

describe("newToastId", () => {
  it("takes up to seven base-36 characters after the point", () => {
    expect(newToastId(() => 0.5)).toBe("i");
    expect(newToastId(() => 0.123456789)).toMatch(/^[0-9a-z]{7}$/);
  });
});
