import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import type { Service } from "./serviceForm";
import ServicesView from "./ServicesView";

const CUT: Service = { id: "s1", name: "Corte Social", price: 35, commission_rate: 12.5, duration: 45 };
const BEARD: Service = { id: "s2", name: "Barba", price: 25.5, commission_rate: 50, duration: 30 };

let bridge: FakeBridge;
let catalogue: Service[];

function show() {
  render(
    <ToastProvider>
      <ServicesView />
    </ToastProvider>,
  );
}

beforeEach(() => {
  catalogue = [CUT, BEARD];
  bridge = installFakeBridge({
    get_services: () => catalogue,
    create_service: (a) => ({ id: "new", name: a.name, price: a.price, commission_rate: a.commissionRate, duration: a.duration }),
    update_service: (a) => ({ id: a.id, name: a.name, price: a.price, commission_rate: a.commissionRate, duration: a.duration }),
    delete_service: () => null,
  });
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const card = (name: string) => screen.getByText(name).closest("li") as HTMLElement;
const dialog = () => screen.getByRole("dialog");
const argsOf = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const loads = () => bridge.commands().filter((c) => c === "get_services").length;

function fill(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

describe("ServicesView list", () => {
  it("shows one card per service with its price, rate as typed and duration", async () => {
    show();
    expect(screen.getByText("Carregando serviços...")).toBeInTheDocument();
    const cut = await screen.findByText("Corte Social");
    expect(screen.getAllByRole("listitem").map((li) => li.querySelector("h2")?.textContent)).toEqual(["Corte Social", "Barba"]);
    const item = within(cut.closest("li") as HTMLElement);
    expect(item.getByText("R$ 35.00")).toBeInTheDocument();
    expect(item.getByText("Comissão Padrão: 12.5%")).toBeInTheDocument();
    expect(item.getByText("Duração: 45 minutos")).toBeInTheDocument();
    expect(within(card("Barba")).getByText("R$ 25.50")).toBeInTheDocument();
  });

  it("says so when the catalogue is empty and still adds", async () => {
    catalogue = [];
    show();
    expect(await screen.findByText("Nenhum serviço cadastrado no catálogo.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
    expect(within(dialog()).getByText("Novo Serviço")).toBeInTheDocument();
  });

  it("shows a failed load in a red box, with the fallback for an empty text", async () => {
    bridge.handle("get_services", () => {
      throw "";
    });
    show();
    expect(await screen.findByRole("alert")).toHaveTextContent("Erro ao carregar serviços.");
    expect(screen.getByText("Nenhum serviço cadastrado no catálogo.")).toBeInTheDocument();
  });

  it("keeps the previous list under the red box when a reload fails", async () => {
    show();
    await screen.findByText("Corte Social");
    bridge.handle("get_services", () => {
      throw "database is locked";
    });
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Remover" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("database is locked");
    expect(screen.getByText("Corte Social")).toBeInTheDocument();
  });
});

describe("ServicesView form", () => {
  beforeEach(async () => {
    show();
    await screen.findByText("Corte Social");
  });

  it("adds a service with its name as typed and the numbers read", async () => {
    await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
    expect(screen.getByLabelText("Comissão Padrão (%)")).toHaveValue(50);
    expect(screen.getByLabelText("Duração do Serviço (minutos)")).toHaveValue(30);
    fill("Nome do Serviço", "  Pigmentação ");
    fill("Preço Carga (R$)", "40.5");
    fill("Duração do Serviço (minutos)", "60");
    await userEvent.click(screen.getByRole("button", { name: "Salvar Serviço" }));

    expect(await screen.findByText("Novo serviço adicionado com sucesso!")).toBeInTheDocument();
    expect(argsOf("create_service")).toEqual([{ name: "  Pigmentação ", price: 40.5, commissionRate: 50, duration: 60 }]);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await waitFor(() => expect(loads()).toBe(2));

    // The form starts afresh after a save.
    await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
    expect(screen.getByLabelText("Nome do Serviço")).toHaveValue("");
  });

  it("edits a service from its plain numbers and sends its id", async () => {
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Editar" }));
    expect(within(dialog()).getByText("Editar Serviço")).toBeInTheDocument();
    expect(screen.getByLabelText("Nome do Serviço")).toHaveValue("Barba");
    expect(screen.getByLabelText("Preço Carga (R$)")).toHaveValue(25.5);
    fill("Comissão Padrão (%)", "40");
    await userEvent.click(screen.getByRole("button", { name: "Salvar Serviço" }));

    expect(await screen.findByText("Serviço atualizado com sucesso!")).toBeInTheDocument();
    expect(argsOf("update_service")).toEqual([{ id: "s2", name: "Barba", price: 25.5, commissionRate: 40, duration: 30 }]);
  });

  it("keeps the form and what was typed after a failed save, with the fallback text", async () => {
    bridge.handle("create_service", () => {
      throw "";
    });
    await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
    fill("Nome do Serviço", "Luzes");
    fill("Preço Carga (R$)", "80");
    await userEvent.click(screen.getByRole("button", { name: "Salvar Serviço" }));

    expect(await screen.findByText("Erro ao salvar serviço.")).toBeInTheDocument();
    expect(screen.getByLabelText("Nome do Serviço")).toHaveValue("Luzes");
    expect(screen.getByLabelText("Preço Carga (R$)")).toHaveValue(80);
  });

  it("shows the command's own refusal", async () => {
    bridge.handle("update_service", () => {
      throw "A comissão deve ser entre 0% e 100%.";
    });
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Editar" }));
    await userEvent.click(screen.getByRole("button", { name: "Salvar Serviço" }));
    expect(await screen.findByText("A comissão deve ser entre 0% e 100%.")).toBeInTheDocument();
    expect(dialog()).toBeInTheDocument();
  });

  it.each([
    ["Nome do Serviço", "   ", "Nome, preço, comissão e duração são obrigatórios."],
    ["Duração do Serviço (minutos)", "20", "A duração deve ser múltipla de 15 minutos (ex: 15, 30, 45, 60...)."],
    ["Duração do Serviço (minutos)", "10", "A duração deve ser de pelo menos 15 minutos."],
  ])("stops %s = %j before sending", async (label, value, message) => {
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Editar" }));
    fill(label, value);
    // Past the web view's own field checks, as the handler sees it.
    fireEvent.submit(dialog());
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(argsOf("update_service")).toEqual([]);
  });

  it("forgets what was typed when closed", async () => {
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Editar" }));
    await userEvent.click(within(dialog()).getByRole("button", { name: "Fechar" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
    expect(screen.getByLabelText("Nome do Serviço")).toHaveValue("");
    expect(screen.getByLabelText("Comissão Padrão (%)")).toHaveValue(50);
  });
});

describe("ServicesView removal", () => {
  beforeEach(async () => {
    show();
    await screen.findByText("Corte Social");
  });

  it("asks first and calls nothing when declined", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Remover" }));
    expect(confirm).toHaveBeenCalledWith(
      "Tem certeza que deseja remover este serviço? Isso não alterará o histórico de atendimentos existentes.",
    );
    expect(argsOf("delete_service")).toEqual([]);
  });

  it("removes the service and loads the list again", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    catalogue = [CUT];
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Remover" }));
    expect(await screen.findByText("Serviço removido com sucesso!")).toBeInTheDocument();
    expect(argsOf("delete_service")).toEqual([{ id: "s2" }]);
    await waitFor(() => expect(screen.queryByText("Barba")).not.toBeInTheDocument());
  });

  it("shows a failed removal with the fallback text", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    bridge.handle("delete_service", () => {
      throw "";
    });
    await userEvent.click(within(card("Barba")).getByRole("button", { name: "Remover" }));
    expect(await screen.findByText("Erro ao remover serviço.")).toBeInTheDocument();
  });
});
