import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { ModalForm, ModalHeader, submitWith } from "./ModalForm";

describe("ModalForm", () => {
  it("lies in the document body, outside the animated view that opened it, and still answers it", async () => {
    const onSubmit = vi.fn();
    const onClose = vi.fn();
    const { container } = render(
      <div className="h-full overflow-y-auto animate-fade-in" data-view="services">
        <ModalForm label="Editar Serviço" onSubmit={submitWith(onSubmit)} className="max-w-md p-6">
          <ModalHeader title="Editar Serviço" onClose={onClose} />
          <input aria-label="Nome" />
          <button type="submit">Salvar</button>
        </ModalForm>
      </div>,
    );

    const dialog = screen.getByRole("dialog", { name: "Editar Serviço" });
    expect(container.contains(dialog)).toBe(false);
    expect(dialog.parentElement?.parentElement).toBe(document.body);

    await userEvent.type(screen.getByLabelText("Nome"), "Corte{Enter}");
    expect(onSubmit).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole("button", { name: "Fechar" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

/** A view with a button that opens a form of two fields; the cross closes it. */
function FormOpener({ onClose = () => {} }: { onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <div>
      <button type="button" onClick={() => setOpen(true)}>
        Novo Serviço
      </button>
      {open && (
        <ModalForm label="Novo Serviço" onSubmit={submitWith(() => {})} className="p-6">
          <ModalHeader
            title="Novo Serviço"
            onClose={() => {
              onClose();
              setOpen(false);
            }}
          />
          <input aria-label="Nome" />
          <input aria-label="Preço" />
          <button type="submit">Salvar</button>
        </ModalForm>
      )}
    </div>
  );
}

describe("ModalForm keyboard", () => {
  it("puts the focus in the first field, keeps Tab inside, closes on Escape and returns the focus to the opener", async () => {
    const onClose = vi.fn();
    render(<FormOpener onClose={onClose} />);
    const opener = screen.getByRole("button", { name: "Novo Serviço" });
    await userEvent.click(opener);
    expect(screen.getByLabelText("Nome")).toHaveFocus();

    // Round the dialog's controls (cross, two fields, save) both ways, never out of it.
    const steps: [string, string][] = [
      ["{Tab}", "Preço"],
      ["{Tab}", "Salvar"],
      ["{Tab}", "Fechar"],
      ["{Tab}", "Nome"],
      ["{Shift>}{Tab}{/Shift}", "Fechar"],
      ["{Shift>}{Tab}{/Shift}", "Salvar"],
    ];
    for (const [keys, name] of steps) {
      await userEvent.keyboard(keys);
      expect(document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent).toBe(name);
    }

    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opener).toHaveFocus();
  });

  it("stays open on a click on the backdrop", async () => {
    const onClose = vi.fn();
    render(<FormOpener onClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
    await userEvent.click(screen.getByRole("dialog").parentElement as HTMLElement);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
  });
});
