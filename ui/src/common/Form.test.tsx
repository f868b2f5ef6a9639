import { StrictMode, useState } from "react";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Form } from "./Form";
import { ModalForm } from "./ModalForm";

const afterCommit = () => act(() => Promise.resolve());

function Toggled({ modal }: { modal: boolean }) {
  const [open, setOpen] = useState(true);
  const fields = (
    <>
      <select aria-label="Cliente">
        <option>Cliente 001</option>
        <option>Cliente 002</option>
      </select>
      <button type="submit">Salvar</button>
    </>
  );
  return (
    <>
      <button type="button" onClick={() => setOpen((shown) => !shown)}>
        Alternar
      </button>
      {open &&
        (modal ? (
          <ModalForm label="Novo" onSubmit={(event) => event.preventDefault()} className="p-6">
            {fields}
          </ModalForm>
        ) : (
          <Form aria-label="Novo" onSubmit={(event) => event.preventDefault()}>
            {fields}
          </Form>
        ))}
    </>
  );
}

describe("Form", () => {
  it.each([
    ["a form in a view", false],
    ["a modal form", true],
  ])("%s is left empty once closed, so the engine keeping it keeps nothing else", async (_, modal) => {
    render(
      <StrictMode>
        <Toggled modal={modal} />
      </StrictMode>,
    );
    await afterCommit();
    const form = screen.getByRole(modal ? "dialog" : "form", { name: "Novo" });
    // StrictMode runs the effects twice on mount: the shown form keeps its fields.
    expect(form.querySelectorAll("option")).toHaveLength(2);

    await userEvent.click(screen.getByRole("button", { name: "Alternar" }));
    await afterCommit();
    expect(form.isConnected).toBe(false);
    expect(form.childNodes).toHaveLength(0);

    await userEvent.click(screen.getByRole("button", { name: "Alternar" }));
    expect(screen.getAllByRole("option")).toHaveLength(2);
  });

  it("submits as a form element does", async () => {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <Form aria-label="Horário" onSubmit={onSubmit}>
        <input aria-label="Abertura" />
      </Form>,
    );
    await userEvent.type(screen.getByLabelText("Abertura"), "08:00{Enter}");
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });
});
