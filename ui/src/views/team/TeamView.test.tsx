import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Role, Service, User } from "../../common/api";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import TeamView from "./TeamView";

const SERVICES: Service[] = [
  { id: "s1", name: "Corte Premium", price: 50, commission_rate: 50, duration: 30 },
  { id: "s2", name: "Barba Terapia", price: 35, commission_rate: 45, duration: 30 },
];

const OWNER: User = { id: "u-owner", name: "Lumo Varest", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 };
const HIDDEN: User = {
  id: "u-hidden",
  name: "Brisel Quental",
  role: "barber",
  avatar_url: "data:image/jpeg;base64,AAAA",
  service_commissions: '{"gone":30,"s2":40}',
  show_in_agenda: 0,
};

// Whole user flows of many typed keys: on a busy shared machine they outlast the 5 s default.
vi.setConfig({ testTimeout: 20_000 });

let bridge: FakeBridge;
let onRefreshUsers: ReturnType<typeof vi.fn>;

function renderTeam(users: User[] = [OWNER, HIDDEN]) {
  onRefreshUsers = vi.fn();
  render(
    <ToastProvider>
      <TeamView users={users} onRefreshUsers={onRefreshUsers} />
    </ToastProvider>,
  );
}

beforeEach(() => {
  bridge = installFakeBridge({
    get_services: () => SERVICES,
    create_user: (a) => ({ id: "u-new", name: a.name, role: a.role as Role, avatar_url: a.avatarUrl ?? null, service_commissions: null, show_in_agenda: 1 }),
    update_user: (a) => ({ id: a.id, name: a.name, role: a.role as Role, avatar_url: a.avatarUrl ?? null, service_commissions: null, show_in_agenda: a.showInAgenda ?? 1 }),
    update_user_commissions: () => null,
    delete_user: () => null,
  });
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const dialog = () => screen.getByRole("dialog");
const args = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const save = () => userEvent.click(within(dialog()).getByRole("button", { name: "Salvar Perfil" }));
const overrideField = (name: string) => within(dialog()).getByLabelText(name);

async function openNew() {
  await userEvent.click(screen.getByRole("button", { name: /Novo Profissional/ }));
  await screen.findByRole("dialog");
}

async function openEdit(name: string) {
  const card = screen.getByText(name).closest("article")!;
  await userEvent.click(within(card).getByRole("button", { name: /Editar/ }));
  await screen.findByRole("dialog");
}

describe("TeamView cards", () => {
  it("shows one card per profile with its badge and role line", () => {
    renderTeam();
    expect(screen.getByRole("heading", { name: "Gerenciamento da Equipe" })).toBeInTheDocument();
    const cards = screen.getAllByRole("article");
    expect(cards.map((c) => c.textContent)).toEqual([
      "LULumo VarestAdministrador / Dono Editar Remover",
      "BRBrisel QuentalBarbeiro Editar Remover",
    ]);
  });
});

describe("TeamView form", () => {
  it("a new profile with a 3-digit PIN shows the command's refusal and stays open", async () => {
    bridge.handle("create_user", () => {
      throw "O PIN deve ter entre 4 e 6 dígitos.";
    });
    renderTeam();
    await openNew();
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Vusco Dantas");
    await userEvent.type(screen.getByLabelText("PIN de Acesso (4-6 dígitos)"), "123");
    await save();
    expect(await screen.findByText("O PIN deve ter entre 4 e 6 dígitos.")).toBeInTheDocument();
    expect(dialog()).toBeInTheDocument();
    expect(screen.getByLabelText("Nome Completo")).toHaveValue("Vusco Dantas");
    expect(args("update_user_commissions")).toEqual([]);
    expect(onRefreshUsers).not.toHaveBeenCalled();
  });

  it("the PIN field keeps digits only, at most six", async () => {
    renderTeam();
    await openNew();
    const pin = screen.getByLabelText("PIN de Acesso (4-6 dígitos)");
    await userEvent.type(pin, "1a2b3c4567");
    expect(pin).toHaveValue("123456");
    expect(pin).toHaveAttribute("placeholder", "Ex: 1234");
  });

  it("a new profile without PIN is refused by the page", async () => {
    renderTeam();
    await openNew();
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Vusco");
    // The field is required; the web view's own check is bypassed to reach the handler.
    screen.getByLabelText("PIN de Acesso (4-6 dígitos)").removeAttribute("required");
    await save();
    expect(await screen.findByText("O PIN é obrigatório para novos usuários.")).toBeInTheDocument();
    expect(args("create_user")).toEqual([]);
  });

  it("creates a profile, then writes its overrides under the replied id, with the typed values clamped", async () => {
    renderTeam();
    await openNew();
    await userEvent.type(screen.getByLabelText("Nome Completo"), " Vusco ");
    await userEvent.type(screen.getByLabelText("PIN de Acesso (4-6 dígitos)"), "1234");
    await userEvent.type(overrideField("Barba Terapia"), "150");
    expect(overrideField("Barba Terapia")).toHaveValue(100);
    await userEvent.type(overrideField("Corte Premium"), "12.5");
    expect(overrideField("Corte Premium")).toHaveAttribute("placeholder", "50");
    await save();
    await waitFor(() => expect(onRefreshUsers).toHaveBeenCalledTimes(1));
    expect(args("create_user")).toEqual([{ name: " Vusco ", pin: "1234", role: "barber", avatarUrl: "avatar_barber" }]);
    expect(args("update_user")).toEqual([]);
    expect(args("update_user_commissions")).toEqual([{ id: "u-new", serviceCommissions: '{"s2":100,"s1":12.5}' }]);
    expect(screen.getByText("Novo profissional adicionado com sucesso!")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a negative override stores 0 and a cleared field removes the member", async () => {
    renderTeam();
    await openNew();
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Vusco");
    await userEvent.type(screen.getByLabelText("PIN de Acesso (4-6 dígitos)"), "1234");
    await userEvent.type(overrideField("Corte Premium"), "-5");
    expect(overrideField("Corte Premium")).toHaveValue(0);
    await userEvent.type(overrideField("Barba Terapia"), "40");
    await userEvent.clear(overrideField("Barba Terapia"));
    await save();
    await waitFor(() => expect(args("update_user_commissions")).toEqual([{ id: "u-new", serviceCommissions: '{"s1":0}' }]));
  });

  it("editing without a PIN sends null, keeps a hidden professional hidden, a data-URL avatar and unknown members", async () => {
    renderTeam();
    await openEdit("Brisel Quental");
    expect(within(dialog()).getByRole("heading", { name: "Editar Perfil" })).toBeInTheDocument();
    expect(screen.getByLabelText("PIN de Acesso (4-6 dígitos)")).toHaveAttribute("placeholder", "Deixe em branco para manter");
    expect(screen.getByLabelText("Exibir profissional na Agenda")).not.toBeChecked();
    expect(overrideField("Barba Terapia")).toHaveValue(40);
    await userEvent.type(overrideField("Corte Premium"), "45");
    await save();
    await waitFor(() => expect(onRefreshUsers).toHaveBeenCalled());
    expect(args("update_user")).toEqual([
      { id: "u-hidden", name: "Brisel Quental", pin: null, role: "barber", avatarUrl: "data:image/jpeg;base64,AAAA", showInAgenda: 0 },
    ]);
    expect(args("update_user_commissions")).toEqual([{ id: "u-hidden", serviceCommissions: '{"gone":30,"s2":40,"s1":45}' }]);
    expect(screen.getByText("Perfil atualizado com sucesso!")).toBeInTheDocument();
  });

  it("an administrator's form hides the panel and still saves the overrides", async () => {
    renderTeam();
    await openEdit("Brisel Quental");
    expect(within(dialog()).getByTestId("overrides-panel")).toBeVisible();
    await userEvent.selectOptions(screen.getByLabelText("Nível de Permissão"), "admin");
    expect(screen.queryByTestId("overrides-panel")).toBeNull();
    await save();
    await waitFor(() => expect(args("update_user_commissions")).toEqual([{ id: "u-hidden", serviceCommissions: '{"gone":30,"s2":40}' }]));
    expect(args("update_user")[0]).toMatchObject({ role: "admin" });
  });

  it("a profile with no override gets {}, an administrator too", async () => {
    renderTeam();
    await openEdit("Lumo Varest");
    expect(screen.queryByTestId("overrides-panel")).toBeNull();
    await save();
    await waitFor(() => expect(args("update_user_commissions")).toEqual([{ id: "u-owner", serviceCommissions: "{}" }]));
  });

  it("a stored text that is not JSON is logged, starts empty and is replaced on save", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    renderTeam([{ ...HIDDEN, service_commissions: "{s1: 40" }]);
    await openEdit("Brisel Quental");
    expect(log).toHaveBeenCalled();
    expect(overrideField("Corte Premium")).toHaveValue(null);
    await save();
    await waitFor(() => expect(args("update_user_commissions")).toEqual([{ id: "u-hidden", serviceCommissions: "{}" }]));
  });

  it("after editing with overrides and closing, a new profile starts with none and the box ticked", async () => {
    renderTeam();
    await openEdit("Brisel Quental");
    await userEvent.click(within(dialog()).getByRole("button", { name: "Fechar" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await openNew();
    expect(within(dialog()).getByRole("heading", { name: "Novo Profissional" })).toBeInTheDocument();
    expect(overrideField("Barba Terapia")).toHaveValue(null);
    expect(screen.getByLabelText("Nome Completo")).toHaveValue("");
    expect(screen.getByLabelText("Exibir profissional na Agenda")).toBeChecked();
    expect(within(dialog()).getByRole("button", { name: "Barbeiro Padrão" })).toHaveAttribute("aria-pressed", "true");
  });

  it("a new profile with the agenda box unticked is hidden right after its creation", async () => {
    renderTeam();
    await openNew();
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Vusco");
    await userEvent.type(screen.getByLabelText("PIN de Acesso (4-6 dígitos)"), "1234");
    await userEvent.click(within(dialog()).getByRole("button", { name: "Brisel" }));
    await userEvent.click(screen.getByLabelText("Exibir profissional na Agenda"));
    await save();
    await waitFor(() => expect(onRefreshUsers).toHaveBeenCalled());
    expect(bridge.commands().filter((c) => c !== "get_services")).toEqual(["create_user", "update_user", "update_user_commissions"]);
    expect(args("update_user")).toEqual([{ id: "u-new", name: "Vusco", pin: null, role: "barber", avatarUrl: "avatar_brisel", showInAgenda: 0 }]);
  });

  it("a failing overrides call shows its text, else the fallback, and keeps the form", async () => {
    bridge.handle("update_user_commissions", () => {
      throw "";
    });
    renderTeam();
    await openEdit("Lumo Varest");
    await save();
    expect(await screen.findByText("Erro ao salvar perfil.")).toBeInTheDocument();
    expect(dialog()).toBeInTheDocument();
    expect(onRefreshUsers).not.toHaveBeenCalled();
  });

  it("loads the services on arrival and each time the form opens or closes; a failure shows nothing", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("get_services", () => {
      throw "database is locked";
    });
    renderTeam();
    await waitFor(() => expect(args("get_services")).toHaveLength(1));
    await openEdit("Brisel Quental");
    await waitFor(() => expect(args("get_services")).toHaveLength(2));
    expect(screen.queryByTestId("overrides-panel")).toBeNull();
    await userEvent.click(within(dialog()).getByRole("button", { name: "Fechar" }));
    await waitFor(() => expect(args("get_services")).toHaveLength(3));
    expect(log).toHaveBeenCalled();
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("TeamView removal", () => {
  it("cancelling the confirm calls nothing", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    renderTeam();
    await userEvent.click(within(screen.getAllByRole("article")[1]).getByRole("button", { name: /Remover/ }));
    expect(confirm).toHaveBeenCalledWith("Tem certeza que deseja remover este profissional?");
    expect(args("delete_user")).toEqual([]);
  });

  it("removes on confirm and asks for the list again", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    renderTeam();
    await userEvent.click(within(screen.getAllByRole("article")[1]).getByRole("button", { name: /Remover/ }));
    expect(await screen.findByText("Profissional removido com sucesso!")).toBeInTheDocument();
    expect(args("delete_user")).toEqual([{ id: "u-hidden" }]);
    expect(onRefreshUsers).toHaveBeenCalledTimes(1);
  });

  it("the last administrator's refusal shows and the card stays", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    bridge.handle("delete_user", () => {
      throw "Operação negada: O sistema precisa de pelo menos 1 administrador.";
    });
    renderTeam();
    await userEvent.click(within(screen.getAllByRole("article")[0]).getByRole("button", { name: /Remover/ }));
    expect(await screen.findByText("Operação negada: O sistema precisa de pelo menos 1 administrador.")).toBeInTheDocument();
    expect(onRefreshUsers).not.toHaveBeenCalled();
    expect(screen.getAllByRole("article")).toHaveLength(2);
  });

  it("an empty refusal text gives the fallback", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    bridge.handle("delete_user", () => {
      throw "";
    });
    renderTeam();
    await userEvent.click(within(screen.getAllByRole("article")[1]).getByRole("button", { name: /Remover/ }));
    expect(await screen.findByText("Erro ao remover usuário.")).toBeInTheDocument();
  });
});
