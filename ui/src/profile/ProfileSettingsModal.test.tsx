import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { User } from "../common/api";
import { AVATAR_PRESETS } from "../common/avatar/avatars";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { ToastProvider } from "../common/toast/ToastProvider";
import ProfileSettingsModal from "./ProfileSettingsModal";

const crop = vi.hoisted(() => ({ result: Promise.resolve("data:image/jpeg;base64,CROP") as Promise<string> }));
vi.mock("../common/avatar/crop", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../common/avatar/crop")>()),
  cropAvatarFile: () => crop.result,
}));

const HIDDEN_BARBER: User = {
  id: "u-rui",
  name: "Rui Lima",
  role: "barber",
  avatar_url: "avatar_lumo",
  service_commissions: '{"s1":40}',
  show_in_agenda: 0,
};

let bridge: FakeBridge;
let onClose: ReturnType<typeof vi.fn>;
let onUpdateSuccess: ReturnType<typeof vi.fn>;

beforeEach(() => {
  bridge = installFakeBridge({
    update_user: (a) => ({ ...HIDDEN_BARBER, name: a.name, avatar_url: a.avatarUrl ?? null, show_in_agenda: a.showInAgenda ?? HIDDEN_BARBER.show_in_agenda }),
    login_by_pin: (a) => {
      if (a.userId !== HIDDEN_BARBER.id || a.pin !== "2468") throw "PIN incorreto. Acesso negado.";
      return HIDDEN_BARBER;
    },
  });
  onClose = vi.fn();
  onUpdateSuccess = vi.fn();
  render(
    <ToastProvider>
      <ProfileSettingsModal currentUser={HIDDEN_BARBER} onClose={onClose} onUpdateSuccess={onUpdateSuccess} />
    </ToastProvider>,
  );
});
afterEach(() => removeFakeBridge());

const save = () => userEvent.click(screen.getByRole("button", { name: "Salvar Alterações" }));
const updateArgs = () => bridge.calls.find((c) => c.cmd === "update_user")?.args;
const currentPin = () => screen.getByLabelText("PIN atual");
const newPin = () => screen.getByLabelText("Novo PIN (4 a 6 dígitos)");
const confirmPin = () => screen.getByLabelText("Confirmar Novo PIN");

describe("ProfileSettingsModal", () => {
  it("shows the role read-only and starts from the current profile", () => {
    expect(screen.getByText("Profissional / Barbeiro")).toBeInTheDocument();
    expect(screen.getByLabelText("Nome de Exibição")).toHaveValue("Rui Lima");
    expect(screen.getByRole("button", { name: "Estilo Vintage 1" })).toHaveAttribute("aria-pressed", "true");
  });

  it("saves with both PINs empty as pin null, keeping role and the hidden agenda flag, name trimmed", async () => {
    const name = screen.getByLabelText("Nome de Exibição");
    await userEvent.clear(name);
    await userEvent.type(name, "  Rui L. ");
    await save();
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(updateArgs()).toEqual({
      id: "u-rui",
      name: "Rui L.",
      pin: null,
      role: "barber",
      avatarUrl: "avatar_lumo",
      showInAgenda: 0,
    });
    expect(onUpdateSuccess).toHaveBeenCalledWith(expect.objectContaining({ name: "Rui L.", show_in_agenda: 0 }));
    expect(screen.getByText("Dados do perfil atualizados com sucesso!")).toBeInTheDocument();
    expect(bridge.commands()).toEqual(["update_user"]);
  });

  // The new PIN's own checks come before the current one is tried, so a typo costs no attempt.
  it("refuses only a confirmation with the mismatch text", async () => {
    await userEvent.type(currentPin(), "2468");
    await userEvent.type(confirmPin(), "1234");
    await save();
    expect(await screen.findByText("Os PINs digitados não coincidem.")).toBeInTheDocument();
    expect(bridge.commands()).toEqual([]);
  });

  it("refuses three digits typed twice with the length text; letters are dropped", async () => {
    await userEvent.type(currentPin(), "2468");
    await userEvent.type(newPin(), "1a2b3");
    await userEvent.type(confirmPin(), "123");
    expect(newPin()).toHaveValue("123");
    await save();
    expect(await screen.findByText("O PIN deve conter entre 4 e 6 dígitos numéricos.")).toBeInTheDocument();
    expect(bridge.commands()).toEqual([]);
  });

  it("asks for the current PIN only while a new one is typed", async () => {
    expect(currentPin()).not.toBeRequired();
    await userEvent.type(newPin(), "4");
    expect(currentPin()).toBeRequired();
  });

  it("checks the current PIN as a login before sending the new one", async () => {
    await userEvent.type(currentPin(), "24a68");
    await userEvent.type(newPin(), "4321");
    await userEvent.type(confirmPin(), "4321");
    await save();
    await waitFor(() => expect(updateArgs()?.pin).toBe("4321"));
    expect(bridge.calls.map((c) => [c.cmd, c.args.pin])).toEqual([
      ["login_by_pin", "2468"],
      ["update_user", "4321"],
    ]);
  });

  it.each([
    ["a wrong current PIN", "PIN incorreto. Acesso negado."],
    ["a profile that must wait", "Muitas tentativas. Tente novamente em 30 segundos."],
  ])("%s changes nothing and empties the current PIN", async (_case, refusal) => {
    bridge.handle("login_by_pin", () => {
      throw refusal;
    });
    await userEvent.type(currentPin(), "1111");
    await userEvent.type(newPin(), "4321");
    await userEvent.type(confirmPin(), "4321");
    await save();
    expect(await screen.findByText(refusal)).toBeInTheDocument();
    expect(updateArgs()).toBeUndefined();
    expect(onClose).not.toHaveBeenCalled();
    expect(currentPin()).toHaveValue("");
    expect(newPin()).toHaveValue("4321");
  });

  it("refuses a blank name", async () => {
    const name = screen.getByLabelText("Nome de Exibição");
    await userEvent.clear(name);
    await userEvent.type(name, "   ");
    await save();
    expect(await screen.findByText("O nome não pode ficar em branco.")).toBeInTheDocument();
  });

  it("keeps the modal open with the command's text when saving fails", async () => {
    bridge.handle("update_user", () => {
      throw "";
    });
    await save();
    expect(await screen.findByText("Erro ao atualizar dados do perfil.")).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Salvar Alterações" })).toBeEnabled();
  });

  it("picks a preset", async () => {
    await userEvent.click(screen.getByRole("button", { name: "Toalha Quente" }));
    expect(screen.getByAltText("Preview")).toHaveAttribute("src", AVATAR_PRESETS[6].image);
    await save();
    await waitFor(() => expect(updateArgs()?.avatarUrl).toBe("avatar_vintage3"));
  });

  it("refuses a link with a leading space and stores one with trailing spaces trimmed", async () => {
    await userEvent.click(screen.getByRole("button", { name: "Link URL" }));
    const field = screen.getByLabelText("Link URL");
    await userEvent.type(field, " https://x.test/a.jpg");
    await userEvent.click(screen.getByRole("button", { name: "Aplicar" }));
    expect(
      await screen.findByText("Informe uma URL de imagem válida (iniciando com http:// ou https://)"),
    ).toBeInTheDocument();

    await userEvent.clear(field);
    await userEvent.type(field, "https://x.test/a.jpg  ");
    await userEvent.click(screen.getByRole("button", { name: "Aplicar" }));
    expect(screen.getByAltText("Preview")).toHaveAttribute("src", "https://x.test/a.jpg");
  });

  it("an uploaded photo becomes the avatar once cropped", async () => {
    const input = screen.getByTestId("avatar-file") as HTMLInputElement;
    const click = vi.spyOn(input, "click").mockImplementation(() => {});
    await userEvent.click(screen.getByTitle("Alterar Foto"));
    expect(click).toHaveBeenCalled();

    crop.result = Promise.resolve("data:image/jpeg;base64,CROP");
    fireEvent.change(input, { target: { files: [new File(["x"], "p.png", { type: "image/png" })] } });
    await waitFor(() => expect(screen.getByAltText("Preview")).toHaveAttribute("src", "data:image/jpeg;base64,CROP"));
    await save();
    await waitFor(() => expect(updateArgs()?.avatarUrl).toBe("data:image/jpeg;base64,CROP"));
  });

  it("reports an image that cannot be loaded", async () => {
    crop.result = Promise.reject(new Error("image not loaded"));
    crop.result.catch(() => {});
    await userEvent.click(screen.getByRole("button", { name: "Enviar Foto" }));
    expect(screen.getByRole("button", { name: /Selecionar foto do computador/ })).toBeInTheDocument();
    fireEvent.change(screen.getByTestId("avatar-file"), { target: { files: [new File(["x"], "p.png", { type: "image/png" })] } });
    expect(await screen.findByText("Erro ao carregar imagem selecionada.")).toBeInTheDocument();
    expect(screen.getByAltText("Preview")).toHaveAttribute("src", AVATAR_PRESETS[1].image);
  });

  it("refuses a file that is not an image", async () => {
    const input = screen.getByTestId("avatar-file");
    fireEvent.change(input, { target: { files: [new File(["x"], "notes.txt", { type: "text/plain" })] } });
    expect(await screen.findByText("Por favor, selecione um arquivo de imagem válido.")).toBeInTheDocument();
  });

  it("shows a neutral figure when the avatar image cannot load", () => {
    const preview = screen.getByAltText("Preview");
    act(() => {
      preview.dispatchEvent(new Event("error"));
    });
    expect(screen.queryByAltText("Preview")).not.toBeInTheDocument();
    expect(screen.getByRole("img", { name: "Preview" })).toBeInTheDocument();
  });

  it("'Cancelar' closes without saving", async () => {
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(onClose).toHaveBeenCalled();
    expect(updateArgs()).toBeUndefined();
  });
});
