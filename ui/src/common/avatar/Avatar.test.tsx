import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import Avatar from "./Avatar";
import { AVATAR_PRESETS } from "./avatars";

describe("Avatar", () => {
  it("stands a figure in for an image that fails, and tries the next source again", () => {
    const { rerender } = render(<Avatar value="avatar_lumo" alt="Rui" />);
    expect(screen.getByRole("img", { name: "Rui" })).toHaveAttribute("src", AVATAR_PRESETS[1].image);

    fireEvent.error(screen.getByRole("img", { name: "Rui" }));
    expect(screen.getByRole("img", { name: "Rui" }).tagName).toBe("DIV");

    rerender(<Avatar value="https://example.com/rui.jpg" alt="Rui" />);
    expect(screen.getByRole("img", { name: "Rui" })).toHaveAttribute("src", "https://example.com/rui.jpg");

    rerender(<Avatar value="avatar_lumo" alt="Rui" />);
    expect(screen.getByRole("img", { name: "Rui" })).toHaveAttribute("src", AVATAR_PRESETS[1].image);
  });
});
