import { createRef, useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { PinField, PinInput } from "./PinInput";

/** A form's own state behind the field, as every caller keeps it. */
function Held({ Field, shown }: { Field: typeof PinInput | typeof PinField; shown?: boolean }) {
  const [pin, setPin] = useState("");
  return <Field aria-label="PIN" shown={shown} value={pin} onPinChange={setPin} placeholder="••••" required className="font-mono" />;
}

describe.each([
  ["PinInput", PinInput],
  ["PinField", PinField],
])("%s", (_, Field) => {
  it.each([
    ["drops letters, signs and spaces as they are typed", "1a2-b3 4", "1234"],
    ["takes no seventh digit", "12345678", "123456"],
  ])("%s", async (_, typed, kept) => {
    render(<Held Field={Field} />);
    await userEvent.type(screen.getByLabelText("PIN"), typed);
    expect(screen.getByLabelText("PIN")).toHaveValue(kept);
  });

  it("keeps the first six digits of a longer text set at once (pasted or filled in)", () => {
    render(<Held Field={Field} />);
    fireEvent.change(screen.getByLabelText("PIN"), { target: { value: "98a7654321" } });
    expect(screen.getByLabelText("PIN")).toHaveValue("987654");
  });

  it.each([
    [undefined, "password"],
    [false, "password"],
    [true, "text"],
  ])("shown=%s: a %s field for the numeric keyboard, with the caller's attributes", (shown, type) => {
    render(<Held Field={Field} shown={shown} />);
    const field = screen.getByLabelText("PIN");
    expect(field).toHaveAttribute("type", type);
    expect(field).toHaveAttribute("inputmode", "numeric");
    expect(field).toHaveAttribute("maxlength", "6");
    expect(field).toHaveAttribute("placeholder", "••••");
    expect(field).toBeRequired();
    expect(field).toHaveClass("font-mono");
  });
});

describe("PinInput", () => {
  it("hands its ref the input itself, so a form can put the focus back on it", () => {
    const ref = createRef<HTMLInputElement>();
    render(<PinInput ref={ref} aria-label="PIN" value="" onPinChange={() => {}} />);
    expect(ref.current).toBe(screen.getByLabelText("PIN"));
  });
});

describe("PinField", () => {
  it("keeps the look of the other form fields beside the caller's classes", () => {
    render(<Held Field={PinField} />);
    expect(screen.getByLabelText("PIN")).toHaveClass("w-full", "rounded-xl", "px-4", "font-mono");
  });
});
