import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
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
