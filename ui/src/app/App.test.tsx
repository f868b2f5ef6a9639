import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Client, Role, User } from "../common/api";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { testClient as client, testUser } from "../test/records";
import { ToastProvider } from "../common/toast/ToastProvider";
import App from "./App";

// Each view records the properties it was given and shows only a marker.
const seen = vi.hoisted(() => ({ props: {} as Record<string, Record<string, unknown>>, agendaFails: false }));
vi.mock("../views/dashboard/DashboardView", () => ({ default: (p: object) => ((seen.props.dashboard = { ...p }), <div data-testid="view-dashboard" />) }));
vi.mock("../views/agenda/AgendaView", () => ({
  default: () => {
    if (seen.agendaFails) throw new Error("appointment without a start time");
    return <div data-testid="view-agenda" />;
  },
}));
vi.mock("../views/clients/ClientsView", () => ({ default: (p: object) => ((seen.props.clients = { ...p }), <div data-testid="view-clients" />) }));
vi.mock("../views/clientProfile/ClientProfileView", () => ({
  default: (p: object) => ((seen.props.clientProfile = { ...p }), <div data-testid="view-client-profile" />),
}));
vi.mock("../views/cash/CashFlowView", () => ({ default: (p: object) => ((seen.props.cash = { ...p }), <div data-testid="view-cash" />) }));
vi.mock("../views/team/TeamView", () => ({ default: (p: object) => ((seen.props.team = { ...p }), <div data-testid="view-team" />) }));
vi.mock("../views/services/ServicesView", () => ({ default: () => <div data-testid="view-services" /> }));
vi.mock("../views/settings/SettingsView", () => ({ default: () => <div data-testid="view-settings" /> }));

const ANA = testUser("admin", "u-ana", "Ana Souza");
const RUI = testUser("barber", "u-rui", "Rui Lima");
const PINS: Record<string, string> = { "u-ana": "1234", "u-rui": "5678" };

let bridge: FakeBridge;
let users: User[];
let clients: Client[];
let cashOpen: boolean;

function startBridge() {
  bridge = installFakeBridge({
    get_users: () => users.map((u) => ({ ...u })),
    create_user_at_login: (a) => {
      const admins = users.filter((u) => u.role === "admin");
      if (admins.length > 0 && !admins.some((u) => PINS[u.id] === a.adminPin)) throw "PIN incorreto. Acesso negado.";
      const created = testUser(admins.length > 0 ? "barber" : "admin", `u-${users.length + 1}`, String(a.name));
      PINS[created.id] = String(a.pin);
      users.push(created);
      return created;
    },
    login_by_pin: (a) => {
      const pin = String(a.pin);
      if (pin.length < 4 || pin.length > 6) throw "O PIN deve ter entre 4 e 6 dígitos.";
      const user = users.find((u) => u.id === a.userId);
      if (!user || PINS[user.id] !== pin) throw "PIN incorreto. Acesso negado.";
      return { ...user };
    },
    get_dashboard_metrics: () => ({ visits_count: 0, total_revenue: 0, active_cash_open: cashOpen, cash_amount: 50 }),
    get_clients: () => clients,
    close_cash_register: () => 50,
    update_user: (a) => ({ ...testUser(a.role as Role, String(a.id), String(a.name)), show_in_agenda: Number(a.showInAgenda ?? 1) }),
  });
}

function renderApp() {
  return render(
    <ToastProvider>
      <App />
    </ToastProvider>,
  );
}

const pinField = () => screen.getByLabelText("PIN de Acesso") as HTMLInputElement;

async function login(user: User, pin = PINS[user.id]) {
  await userEvent.click(await screen.findByRole("button", { name: new RegExp(user.name) }));
  await userEvent.clear(pinField());
  await userEvent.type(pinField(), pin);
  await userEvent.click(screen.getByRole("button", { name: /Validar Acesso/ }));
  await screen.findByRole("button", { name: /Sair da Sessão/ });
  await waitFor(() => expect(bridge.commands().slice(-1)[0]).toBe("get_clients"));
}

async function logout() {
  await userEvent.click(screen.getByRole("button", { name: /Sair da Sessão/ }));
  await screen.findByText("Selecione seu Perfil");
}

const navLabels = () =>
  within(screen.getByRole("navigation"))
    .getAllByRole("button")
    .map((b) => b.textContent?.trim());
const activeNav = () => within(screen.getByRole("navigation")).queryByRole("button", { current: "page" })?.textContent?.trim();

function press(key: string): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  act(() => {
    window.dispatchEvent(event);
  });
  return event;
}

beforeEach(() => {
  users = [{ ...ANA }, { ...RUI }];
  clients = [client("c-bia", "Bia"), client("c-caio", "Caio")];
  cashOpen = false;
  seen.props = {};
  seen.agendaFails = false;
  startBridge();
});
afterEach(() => {
  cleanup();
  removeFakeBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("first run and new profiles", () => {
  it("opens the owner form at once on an empty list; closing leaves only the new-profile tile", async () => {
    users = [];
    renderApp();
    const dialog = await screen.findByRole("dialog", { name: "Cadastrar Proprietário" });
    expect(within(dialog).getByPlaceholderText("Ex: Lumo Varest")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Fechar" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    const tile = screen.getByRole("button", { name: /Novo Perfil/ });
    expect(tile).toHaveAttribute("title", "Cadastrar Perfil do Proprietário");
    expect(bridge.commands()).toEqual(["get_users"]);
    await userEvent.click(tile);
    expect(screen.getByRole("dialog", { name: "Cadastrar Proprietário" })).toBeInTheDocument();
  });

  it("creates the first profile as admin and then shows its PIN form", async () => {
    users = [];
    renderApp();
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).queryByLabelText(/PIN de um administrador/)).not.toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText(/Nome do Proprietário/), "  Lia Dias ");
    await userEvent.type(within(dialog).getByLabelText(/PIN \(4 a 6 dígitos\)/), "2468");
    await userEvent.type(within(dialog).getByLabelText(/Confirmar PIN/), "2468");
    await userEvent.click(within(dialog).getByRole("button", { name: /Criar Perfil do Proprietário/ }));

    expect(await screen.findByText("Entrar como Lia Dias")).toBeInTheDocument();
    expect(screen.getByText("Acesso Administrativo")).toBeInTheDocument();
    expect(bridge.calls.find((c) => c.cmd === "create_user_at_login")?.args).toEqual({
      name: "Lia Dias",
      pin: "2468",
      adminPin: null,
    });
    expect(screen.getByText("Perfil do proprietário cadastrado com sucesso!")).toBeInTheDocument();
    expect(bridge.commands()).toEqual(["get_users", "create_user_at_login", "get_users"]);
  });

  /** The professional's form, opened from the tile once an owner exists, filled in but not sent. */
  async function fillProfessionalForm(confirmation = "1357") {
    renderApp();
    const tile = await screen.findByRole("button", { name: /Novo Perfil/ });
    await waitFor(() => expect(tile).toHaveAttribute("title", "Adicionar Novo Barbeiro"));
    await userEvent.click(tile);
    const dialog = screen.getByRole("dialog", { name: "Cadastrar Novo Barbeiro" });
    await userEvent.type(within(dialog).getByLabelText(/Nome do Barbeiro/), "Caio");
    await userEvent.type(within(dialog).getByLabelText(/PIN \(4 a 6 dígitos\)/), "1357");
    await userEvent.type(within(dialog).getByLabelText(/Confirmar PIN/), confirmation);
    const adminPin = within(dialog).getByLabelText(/PIN de um administrador/);
    const submit = within(dialog).getByRole("button", { name: /Cadastrar Novo Barbeiro/ });
    return { dialog, adminPin, submit };
  }

  it("creates professionals once an owner exists, with an administrator's PIN, checking the form first", async () => {
    const { dialog, adminPin, submit } = await fillProfessionalForm("1358");
    await userEvent.type(adminPin, "12a34");
    expect(adminPin).toHaveValue("1234");
    expect(adminPin).toHaveAttribute("type", "password");
    await userEvent.click(submit);
    expect(await screen.findByText("Os PINs digitados não coincidem.")).toBeInTheDocument();
    expect(bridge.commands()).not.toContain("create_user_at_login");

    await userEvent.clear(within(dialog).getByLabelText(/Confirmar PIN/));
    await userEvent.type(within(dialog).getByLabelText(/Confirmar PIN/), "1357");
    await userEvent.click(submit);
    expect(await screen.findByText("Entrar como Caio")).toBeInTheDocument();
    expect(bridge.calls.find((c) => c.cmd === "create_user_at_login")?.args).toEqual({ name: "Caio", pin: "1357", adminPin: "1234" });
    expect(users.map((u) => `${u.name}:${u.role}`)).toContain("Caio:barber");
  });

  it.each<[string, () => void, string]>([
    ["a wrong administrator's PIN", () => {}, "PIN incorreto. Acesso negado."],
    [
      "a refusal without text",
      () =>
        bridge.handle("create_user_at_login", () => {
          throw "";
        }),
      "Erro ao registrar usuário.",
    ],
  ])("%s creates nothing and empties only the administrator's PIN", async (_case, arrange, shown) => {
    arrange();
    const { dialog, adminPin, submit } = await fillProfessionalForm();
    await userEvent.type(adminPin, "9999");
    await userEvent.click(submit);
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(users).toHaveLength(2);
    expect(adminPin).toHaveValue("");
    expect(within(dialog).getByLabelText(/Nome do Barbeiro/)).toHaveValue("Caio");
    expect(within(dialog).getByLabelText(/PIN \(4 a 6 dígitos\)/)).toHaveValue("1357");
  });
});

describe("reading the profile list", () => {
  const tile = () => screen.queryByRole("button", { name: /Novo Perfil/ });

  it.each<[string, () => void, string | null]>([
    ["not answered yet: nothing to create", () => bridge.handle("get_users", () => new Promise(() => {})), null],
    ["failed: nothing to create", () => bridge.handle("get_users", () => Promise.reject("database is locked")), null],
    ["read, with an owner: a professional", () => {}, "Adicionar Novo Barbeiro"],
    ["read, without an owner: the owner", () => (users = [{ ...RUI }]), "Cadastrar Perfil do Proprietário"],
  ])("%s", async (_case, arrange, offered) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    arrange();
    renderApp();
    await waitFor(() => expect(bridge.commands()).toEqual(["get_users"]));
    await act(async () => {});
    if (offered === null) expect(tile()).toBeNull();
    else expect(tile()).toHaveAttribute("title", offered);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("takes the profiles' first read when one was asked for before the first screen; without one, reads them itself", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let answer: (list: User[]) => void = () => {};
    let refuse: (text: string) => void = () => {};
    const cases: [string, Promise<User[]>, () => void][] = [
      ["answered", new Promise((resolve) => (answer = resolve)), () => answer([{ ...ANA }])],
      ["failed", new Promise((_, reject) => (refuse = reject)), () => refuse("database is locked")],
    ];
    for (const [outcome, firstUsers, settle] of cases) {
      const shown = render(
        <ToastProvider>
          <App firstUsers={firstUsers} />
        </ToastProvider>,
      );
      expect(await screen.findByText("Carregando perfis..."), outcome).toBeInTheDocument();
      settle();
      if (outcome === "answered") expect(await screen.findByRole("button", { name: /Ana Souza/ })).toBeInTheDocument();
      else expect(await screen.findByRole("alert")).toHaveTextContent("database is locked");
      expect(bridge.commands(), outcome).toEqual([]);
      shown.unmount();
    }
    renderApp();
    await waitFor(() => expect(bridge.commands()).toEqual(["get_users"]));
  });

  it("says it is reading while the list has not answered", async () => {
    bridge.handle("get_users", () => new Promise(() => {}));
    renderApp();
    expect(await screen.findByText("Carregando perfis...")).toBeInTheDocument();
  });

  it("shows a failure with its text and reads again on request", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let failing = true;
    bridge.handle("get_users", () => {
      if (failing) throw "database is locked";
      return [];
    });
    renderApp();
    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("Não foi possível carregar os perfis.");
    expect(alert).toHaveTextContent("database is locked");
    expect(error).toHaveBeenCalledWith("Erro ao listar usuários:", "database is locked");

    failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Tentar novamente" }));
    expect(await screen.findByRole("dialog", { name: "Cadastrar Proprietário" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(bridge.commands()).toEqual(["get_users", "get_users"]);
  });
});

describe("PIN form", () => {
  it("drops letters at once and refuses a seventh digit", async () => {
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Ana Souza/ }));
    await userEvent.type(pinField(), "1a2b3");
    expect(pinField()).toHaveValue("123");
    fireEvent.change(pinField(), { target: { value: "1234567" } });
    expect(pinField()).toHaveValue("123456");
  });

  it("sends a short PIN and shows the command's text", async () => {
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Ana Souza/ }));
    await userEvent.type(pinField(), "12");
    await userEvent.click(screen.getByRole("button", { name: /Validar Acesso/ }));
    expect(await screen.findByRole("alert")).toHaveTextContent("O PIN deve ter entre 4 e 6 dígitos.");
    expect(bridge.calls.find((c) => c.cmd === "login_by_pin")?.args).toEqual({ userId: "u-ana", pin: "12" });
  });

  it("a refused PIN leaves the field empty, hidden and focused, so the next one is typed anew", async () => {
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Rui Lima/ }));
    expect(screen.getByText("Acesso de Barbeiro")).toBeInTheDocument();
    await userEvent.click(screen.getByTitle("Mostrar PIN"));
    await userEvent.type(pinField(), "0000");
    await userEvent.click(screen.getByRole("button", { name: /Validar Acesso/ }));
    expect(await screen.findByRole("alert")).toHaveTextContent("PIN incorreto. Acesso negado.");
    expect(pinField()).toHaveValue("");
    expect(pinField()).toHaveAttribute("type", "password");
    expect(pinField()).toHaveFocus();

    await userEvent.keyboard("5678{Enter}");
    expect(await screen.findByRole("button", { name: /Sair da Sessão/ })).toBeInTheDocument();
  });

  it("'Trocar' and a logout leave no digits behind for the next profile", async () => {
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Ana Souza/ }));
    await userEvent.click(screen.getByTitle("Mostrar PIN"));
    await userEvent.type(pinField(), "98");
    await userEvent.click(screen.getByRole("button", { name: "Trocar" }));
    await userEvent.click(screen.getByRole("button", { name: /Rui Lima/ }));
    expect(pinField()).toHaveValue("");
    expect(pinField()).toHaveAttribute("type", "password");
    expect(pinField()).toHaveFocus();

    await userEvent.click(screen.getByTitle("Mostrar PIN"));
    await userEvent.type(pinField(), "5678{Enter}");
    await logout();
    await userEvent.click(screen.getByRole("button", { name: /Rui Lima/ }));
    expect(pinField()).toHaveValue("");
    expect(pinField()).toHaveAttribute("type", "password");
  });

  it("a wait keeps the field disabled, counting down, and gives it back focused when it ends", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    bridge.handle("login_by_pin", () => {
      throw "Muitas tentativas. Tente novamente em 1 minuto e 1 segundo.";
    });
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Ana Souza/ }));
    await userEvent.type(pinField(), "0000{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Muitas tentativas. Tente novamente em 1 minuto e 1 segundo.");
    expect(pinField()).toBeDisabled();
    expect(screen.getByRole("button", { name: /Validar Acesso/ })).toBeDisabled();

    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByRole("alert")).toHaveTextContent("Muitas tentativas. Tente novamente em 1 minuto.");
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByRole("alert")).toHaveTextContent("Muitas tentativas. Tente novamente em 59 segundos.");

    // Another profile may try meanwhile; back on this one the wait goes on where it was.
    await userEvent.click(screen.getByRole("button", { name: "Trocar" }));
    await userEvent.click(screen.getByRole("button", { name: /Rui Lima/ }));
    expect(pinField()).toBeEnabled();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    act(() => vi.advanceTimersByTime(9000));
    await userEvent.click(screen.getByRole("button", { name: "Trocar" }));
    await userEvent.click(screen.getByRole("button", { name: /Ana Souza/ }));
    expect(pinField()).toBeDisabled();
    expect(screen.getByRole("alert")).toHaveTextContent("Muitas tentativas. Tente novamente em 50 segundos.");

    act(() => vi.advanceTimersByTime(50_000));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(pinField()).toBeEnabled();
    expect(pinField()).toHaveFocus();
    expect(bridge.commands().filter((c) => c === "login_by_pin")).toHaveLength(1);
  });

  it("toggles the digits' visibility", async () => {
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: /Ana Souza/ }));
    expect(pinField()).toHaveAttribute("type", "password");
    await userEvent.click(screen.getByTitle("Mostrar PIN"));
    expect(pinField()).toHaveAttribute("type", "text");
    expect(screen.getByTitle("Ocultar PIN")).toBeInTheDocument();
  });
});

describe("main layout", () => {
  it("logs in, then loads the figures before the clients; admins see every entry", async () => {
    renderApp();
    await login(ANA);
    expect(bridge.commands()).toEqual(["get_users", "login_by_pin", "get_dashboard_metrics", "get_clients"]);
    expect(navLabels()).toEqual([
      "Painel Geral",
      "Agenda",
      "Fluxo de Caixa",
      "Clientes & Galeria",
      "Gerenciar Equipe",
      "Gerenciar Serviços",
      "Configurações & Backup",
    ]);
    expect(activeNav()).toBe("Painel Geral");
    expect(screen.getByText("Administrador")).toBeInTheDocument();
    expect(screen.getByAltText("Quirovana Logo")).toHaveAttribute("src", "/logo.png");
    expect(seen.props.dashboard).toMatchObject({ currentUserRole: "admin", clients, cashOpen: false });
  });

  it("professionals see only their entries", async () => {
    renderApp();
    await login(RUI);
    expect(navLabels()).toEqual(["Painel Geral", "Agenda", "Clientes & Galeria"]);
    expect(screen.getByText("Barbeiro")).toBeInTheDocument();
  });

  it("a change of view refreshes the figures; choosing a client does not", async () => {
    renderApp();
    await login(ANA);
    const before = bridge.commands().length;
    await userEvent.click(screen.getByRole("button", { name: /Clientes & Galeria/ }));
    await waitFor(() => expect(bridge.commands().slice(before)).toEqual(["get_dashboard_metrics", "get_clients"]));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    act(() => (seen.props.clients.onSelectClient as (id: string) => void)("c-caio"));
    expect(screen.getByTestId("view-client-profile")).toBeInTheDocument();
    expect(seen.props.clientProfile).toMatchObject({ clientId: "c-caio", currentUser: ANA });
    // Whatever the choice set going, replies and timers included, has had its turn.
    await act(() => vi.runOnlyPendingTimersAsync());
    expect(bridge.commands().slice(before)).toHaveLength(2);
  });

  it("logout keeps the view and the selected client for the next login", async () => {
    renderApp();
    await login(ANA);
    await userEvent.click(screen.getByRole("button", { name: /Agenda/ }));
    await logout();
    await login(RUI);
    expect(screen.getByTestId("view-agenda")).toBeInTheDocument();
    expect(activeNav()).toBe("Agenda");

    press("F3");
    expect(screen.getByTestId("view-client-profile")).toBeInTheDocument();
    await logout();
    await login(ANA);
    expect(seen.props.clientProfile).toMatchObject({ clientId: "c-bia" });
  });

  it("a professional after an admin's logout on the team view sees an empty area", async () => {
    renderApp();
    await login(ANA);
    await userEvent.click(screen.getByRole("button", { name: /Gerenciar Equipe/ }));
    expect(screen.getByTestId("view-team")).toBeInTheDocument();
    await logout();
    await login(RUI);
    expect(screen.getByRole("main")).toBeEmptyDOMElement();
    expect(activeNav()).toBeUndefined();
  });

  it("profile settings replace the logged-in profile in the sidebar and on the grid", async () => {
    renderApp();
    await login(RUI);
    await userEvent.click(screen.getByTitle("Configurações do Perfil"));
    const name = screen.getByLabelText("Nome de Exibição");
    await userEvent.clear(name);
    await userEvent.type(name, "Rui L.");
    await userEvent.click(screen.getByRole("button", { name: "Salvar Alterações" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(screen.getByText("Rui L.")).toBeInTheDocument();
    await logout();
    expect(screen.getByRole("button", { name: /Rui L\./ })).toBeInTheDocument();
  });
});

describe("function keys", () => {
  it("are left to the web view while logged out", async () => {
    renderApp();
    await screen.findByRole("button", { name: /Ana Souza/ });
    expect(press("F5").defaultPrevented).toBe(false);
  });

  it("F3 opens the first client's profile; F2 shows the list", async () => {
    renderApp();
    await login(RUI);
    expect(press("F3").defaultPrevented).toBe(true);
    expect(seen.props.clientProfile).toMatchObject({ clientId: "c-bia" });
    press("F2");
    expect(screen.getByTestId("view-clients")).toBeInTheDocument();
  });

  it("F3 with no clients shows the list without a profile", async () => {
    clients = [];
    renderApp();
    await login(RUI);
    press("F3");
    expect(screen.getByTestId("view-clients")).toBeInTheDocument();
    expect(screen.queryByTestId("view-client-profile")).not.toBeInTheDocument();
  });

  it("F3 works while a field has the focus", async () => {
    renderApp();
    await login(ANA);
    await userEvent.click(screen.getByTitle("Configurações do Perfil"));
    screen.getByLabelText("Nome de Exibição").focus();
    fireEvent.keyDown(screen.getByLabelText("Nome de Exibição"), { key: "F3" });
    expect(screen.getByTestId("view-client-profile")).toBeInTheDocument();
  });

  it("F5 by a professional does nothing but stop the reload", async () => {
    renderApp();
    await login(RUI);
    const before = bridge.commands().length;
    expect(press("F5").defaultPrevented).toBe(true);
    expect(screen.getByTestId("view-dashboard")).toBeInTheDocument();
    expect(bridge.commands()).toHaveLength(before);
  });

  it("F5 by an admin opens the cash view, asking for the open-cash form only while closed", async () => {
    renderApp();
    await login(ANA);
    expect(press("F5").defaultPrevented).toBe(true);
    expect(screen.getByTestId("view-cash")).toBeInTheDocument();
    expect(seen.props.cash).toMatchObject({ showOpenCashModalDirectly: true, cashOpen: false, currentUser: ANA });
    act(() => (seen.props.cash.onCloseOpenCashModalDirectly as () => void)());
    expect(seen.props.cash.showOpenCashModalDirectly).toBe(false);
  });

  it("F5 by an admin on a client's profile closes the profile and shows the cash view at once", async () => {
    renderApp();
    await login(ANA);
    press("F3");
    expect(screen.getByTestId("view-client-profile")).toBeInTheDocument();
    press("F5");
    expect(screen.queryByTestId("view-client-profile")).not.toBeInTheDocument();
    expect(screen.getByTestId("view-cash")).toBeInTheDocument();
    expect(activeNav()).toBe("Fluxo de Caixa");
    expect(seen.props.cash).toMatchObject({ showOpenCashModalDirectly: true });
  });

  it("F5 by an admin with the register open does not ask for the form", async () => {
    cashOpen = true;
    renderApp();
    await login(ANA);
    press("F5");
    expect(seen.props.cash).toMatchObject({ showOpenCashModalDirectly: false, cashOpen: true, cashAmount: 50 });
  });
});

describe("a view that fails to render", () => {
  it("shows a panel in the main area; the sidebar and the way back to the dashboard still work", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    seen.agendaFails = true;
    renderApp();
    await login(ANA);
    await userEvent.click(screen.getByRole("button", { name: /Agenda/ }));
    expect(await screen.findByText("Não foi possível exibir esta tela")).toBeInTheDocument();
    expect(consoleError).toHaveBeenCalledWith("Erro ao exibir a tela:", expect.any(Error), expect.any(String));
    expect(activeNav()).toBe("Agenda");

    await userEvent.click(screen.getByRole("button", { name: /Voltar ao Painel Geral/ }));
    expect(screen.getByTestId("view-dashboard")).toBeInTheDocument();
    expect(activeNav()).toBe("Painel Geral");

    await userEvent.click(screen.getByRole("button", { name: /Agenda/ }));
    expect(await screen.findByText("Não foi possível exibir esta tela")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Clientes & Galeria/ }));
    expect(screen.getByTestId("view-clients")).toBeInTheDocument();
    expect(screen.queryByText("Não foi possível exibir esta tela")).not.toBeInTheDocument();
  });
});

describe("return to the foreground", () => {
  async function onClientProfile() {
    renderApp();
    await login(ANA);
    await waitFor(() => expect(bridge.listening("window://focus")).toBe(true));
    press("F3");
    expect(screen.getByTestId("view-client-profile")).toBeInTheDocument();
  }

  it("the window's focus brings the dashboard back and clears the client", async () => {
    await onClientProfile();
    act(() => bridge.emit("window://focus"));
    expect(screen.getByTestId("view-dashboard")).toBeInTheDocument();
    expect(activeNav()).toBe("Painel Geral");
  });

  it("so does the page becoming visible", async () => {
    await onClientProfile();
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(screen.getByTestId("view-dashboard")).toBeInTheDocument();
  });

  it("leaving for another application changes nothing until the user comes back", async () => {
    await onClientProfile();
    act(() => bridge.emit("window://blur"));
    expect(screen.getByTestId("view-client-profile")).toBeInTheDocument();
  });

  it("does nothing while logged out", async () => {
    renderApp();
    await screen.findByRole("button", { name: /Ana Souza/ });
    await waitFor(() => expect(bridge.listening("window://focus")).toBe(true));
    act(() => bridge.emit("window://focus"));
    expect(bridge.commands()).toEqual(["get_users"]);
  });
});

describe("closing the cash register", () => {
  it("cancelling the confirm calls nothing", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    renderApp();
    await login(ANA);
    const before = bridge.commands().length;
    await act(async () => (seen.props.dashboard.onCloseCash as () => void)());
    expect(confirm).toHaveBeenCalledWith("Tem certeza que deseja fechar o caixa de hoje?");
    expect(bridge.commands()).toHaveLength(before);
  });

  it("closing reports the balance and refreshes", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    renderApp();
    await login(ANA);
    const before = bridge.commands().length;
    await act(async () => (seen.props.dashboard.onCloseCash as () => void)());
    await waitFor(() =>
      expect(bridge.commands().slice(before)).toEqual(["close_cash_register", "get_dashboard_metrics", "get_clients"]),
    );
    expect(alert).toHaveBeenCalledWith("Caixa fechado com sucesso! Saldo Final: R$ 50.00");
  });
});
