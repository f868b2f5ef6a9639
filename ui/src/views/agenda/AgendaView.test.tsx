import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Appointment, Client, Service, User } from "../../common/api";
import { testVisit } from "../../test/records";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import { bookingDayText, stepDate, todayLocal } from "./agendaDate";
import AgendaView from "./AgendaView";

const TODAY = todayLocal();
const TOMORROW = stepDate(TODAY, 1);

const SERVICES: Service[] = [
  { id: "s2", name: "Barba Terapia", price: 35, commission_rate: 50, duration: 30 },
  { id: "s1", name: "Corte Premium", price: 50, commission_rate: 50, duration: 45 },
];
const USERS: User[] = [
  { id: "u-owner", name: "Lumo Varest", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 },
  { id: "u-brisel", name: "Brisel Quental", role: "barber", avatar_url: null, service_commissions: '{"s2":40}', show_in_agenda: 1 },
  { id: "u-hidden", name: "Oculto Silva", role: "barber", avatar_url: null, service_commissions: null, show_in_agenda: 0 },
];
const CLIENTS: Client[] = [
  { id: "c1", name: "Vusco Dantas", phone: "11 99999-0000", birthday: null, notes: null, created_at: null },
  { id: "c2", name: "Sem Telefone", phone: "", birthday: null, notes: null, created_at: null },
];

function appointment(id: string, user_id: string, start_time: string, duration: number, extra: Partial<Appointment> = {}): Appointment {
  return {
    id,
    client_id: "c1",
    client_name: "Vusco Dantas",
    user_id,
    user_name: "",
    service_id: "s1",
    service_name: "Corte Premium",
    start_time,
    duration,
    notes: null,
    status: "pending",
    created_at: "",
    ...extra,
  };
}

const PENDING = appointment("a-pending", "u-brisel", `${TODAY} 09:30`, 45, { notes: "Pente 2 nas laterais" });
const DONE = appointment("a-done", "u-owner", `${TODAY} 10:00`, 30, { status: "completed" });
const EARLY = appointment("a-early", "u-brisel", `${TODAY} 07:45`, 30);
const CLOSING = appointment("a-closing", "u-brisel", `${TODAY} 19:00`, 30);
const LATE = appointment("a-late", "u-owner", `${TODAY} 18:30`, 60);
const HIDDEN = appointment("a-hidden", "u-hidden", `${TODAY} 09:00`, 30);
const NEXT_DAY = appointment("a-next", "u-owner", `${TOMORROW} 11:00`, 30, { client_name: "Cliente Amanhã" });

// Whole user flows of many typed keys: on a busy shared machine they outlast the 5 s default.
vi.setConfig({ testTimeout: 20_000 });

let bridge: FakeBridge;
let appointments: Appointment[];

beforeEach(() => {
  appointments = [EARLY, HIDDEN, PENDING, DONE, LATE, CLOSING, NEXT_DAY];
  bridge = installFakeBridge({
    get_business_hours: () => ["08:00", "19:00"],
    get_users: () => USERS,
    get_services: () => SERVICES,
    get_clients: () => CLIENTS,
    get_appointments: () => appointments,
    create_appointment: (a) => appointment("a-new", String(a.userId), String(a.startTime), Number(a.duration)),
    delete_appointment: () => null,
    create_visit: () => testVisit("v1"),
  });
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

async function renderAgenda() {
  render(
    <ToastProvider>
      <AgendaView />
    </ToastProvider>,
  );
  await screen.findByTestId("agenda-grid");
}

const args = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const texts = (label: string) => within(screen.getByLabelText(label)).getAllByRole("option").map((o) => o.textContent);

// The client list fills in when the user reaches it, as a click on it does.
async function chooseClient(clientId: string) {
  await userEvent.click(screen.getByLabelText("Cliente *"));
  await userEvent.selectOptions(screen.getByLabelText("Cliente *"), clientId);
}
const block = (id: string) => document.querySelector<HTMLElement>(`[data-appointment="${id}"]`);
const dialog = () => screen.getByRole("dialog");

describe("AgendaView loading", () => {
  it("loads hours, users, services, clients and appointments one after another", async () => {
    await renderAgenda();
    expect(bridge.commands()).toEqual(["get_business_hours", "get_users", "get_services", "get_clients", "get_appointments"]);
  });

  it("stops at the first failure, keeps what arrived, logs and shows no toast", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("get_services", () => {
      throw "database is locked";
    });
    await renderAgenda();
    expect(bridge.commands()).toEqual(["get_business_hours", "get_users", "get_services"]);
    expect(log).toHaveBeenCalledWith("Erro ao carregar dados da agenda:", "database is locked");
    expect(screen.getByText("Brisel Quental")).toBeInTheDocument();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("with no answer on the hours and no professional, shows 08:00-19:00 and the empty state with its hint", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("get_business_hours", () => {
      throw "no such table: settings";
    });
    render(
      <ToastProvider>
        <AgendaView />
      </ToastProvider>,
    );
    expect(screen.getByText("Carregando agenda...")).toBeInTheDocument();
    expect(await screen.findByText("Nenhum profissional na agenda")).toBeInTheDocument();
    expect(
      screen.getByText(
        'Ative a opção "Exibir profissional na Agenda" nas configurações do perfil de seus colaboradores (Equipe) para que suas colunas apareçam aqui.',
      ),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    const slots = within(screen.getByLabelText("Horário de Início *")).getAllByRole("option");
    expect(slots).toHaveLength(45);
    expect(slots[1]).toHaveTextContent("08:00");
    expect(slots[44]).toHaveTextContent("18:45");
  });
});

describe("AgendaView grid", () => {
  it("has a column per professional shown in the agenda, with initials and role", async () => {
    await renderAgenda();
    const heads = [...document.querySelectorAll("[data-professional]")].map((h) => h.textContent);
    expect(heads).toEqual(["LVLumo VarestAdministrador", "BQBrisel QuentalBarbeiro"]);
    expect(document.querySelectorAll("[data-slot]")).toHaveLength(44);
  });

  it("places blocks by the formulas; out-of-hours and hidden professionals' blocks are not drawn", async () => {
    await renderAgenda();
    expect(block("a-pending")).toHaveStyle({ top: "384px", height: "190px" });
    expect(block("a-late")).toHaveStyle({ top: "2688px", height: "254px" });
    expect(block("a-early")).toBeNull();
    expect(block("a-closing")).toBeNull();
    expect(block("a-hidden")).toBeNull();
    expect(block("a-next")).toBeNull();
    expect(block("a-pending")).toHaveTextContent("Vusco DantasCorte Premium09:30 (45 min)Pente 2 nas laterais");
    expect(block("a-done")).toHaveTextContent("Vusco Dantas✓");
  });

  it("changes the day without loading anything", async () => {
    await renderAgenda();
    const before = bridge.calls.length;
    await userEvent.click(screen.getByTitle("Próximo dia"));
    expect(block("a-next")).not.toBeNull();
    expect(block("a-pending")).toBeNull();
    expect(screen.getByLabelText("Data da agenda")).toHaveValue(TOMORROW);
    await userEvent.click(screen.getByTitle("Dia anterior"));
    await userEvent.click(screen.getByTitle("Dia anterior"));
    expect(screen.getByLabelText("Data da agenda")).toHaveValue(stepDate(TODAY, -1));
    await userEvent.click(screen.getByRole("button", { name: "Hoje" }));
    expect(block("a-pending")).not.toBeNull();
    expect(bridge.calls.length).toBe(before);
  });

  it("a completed block does nothing when clicked", async () => {
    await renderAgenda();
    await userEvent.click(block("a-done")!);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(within(block("a-done")!).queryByTitle("Cancelar agendamento")).toBeNull();
  });
});

describe("AgendaView booking", () => {
  async function fillBooking(slot: string, duration?: string) {
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    await chooseClient("c1");
    await userEvent.selectOptions(screen.getByLabelText("Barbeiro / Colaborador *"), "u-brisel");
    await userEvent.selectOptions(screen.getByLabelText("Serviço *"), "s2");
    await userEvent.selectOptions(screen.getByLabelText("Horário de Início *"), slot);
    if (duration !== undefined) {
      await userEvent.clear(screen.getByLabelText("Duração (minutos) *"));
      await userEvent.type(screen.getByLabelText("Duração (minutos) *"), duration);
    }
  }
  const confirm = () => userEvent.click(within(dialog()).getByRole("button", { name: "Confirmar Agendamento" }));

  it("lists clients with phones, visible professionals, and services with price and duration", async () => {
    await renderAgenda();
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    await userEvent.click(screen.getByLabelText("Cliente *"));
    expect(texts("Cliente *")).toEqual(["Selecione o Cliente", "Vusco Dantas (11 99999-0000)", "Sem Telefone "]);
    expect(texts("Barbeiro / Colaborador *")).toEqual(["Selecione o Barbeiro", "Lumo Varest", "Brisel Quental"]);
    expect(texts("Serviço *")).toEqual(["Selecione o Serviço", "Barba Terapia - R$ 35.00 (30 min)", "Corte Premium - R$ 50.00 (45 min)"]);
    expect(screen.getByLabelText("Duração (minutos) *")).toHaveValue(30);
    await userEvent.selectOptions(screen.getByLabelText("Serviço *"), "s1");
    expect(screen.getByLabelText("Duração (minutos) *")).toHaveValue(45);
  });

  it("stops 09:15 beside the 09:30 booking with the page's text and sends nothing", async () => {
    await renderAgenda();
    await fillBooking("09:15", "30");
    await confirm();
    expect(await screen.findByText("Conflito de horário: Este profissional já possui um agendamento neste período.")).toBeInTheDocument();
    expect(args("create_appointment")).toEqual([]);
    expect(dialog()).toBeInTheDocument();
  });

  it("sends 09:00 for 30 minutes beside 09:30, resets, closes and reloads the appointments", async () => {
    await renderAgenda();
    await fillBooking("09:00");
    await userEvent.type(screen.getByLabelText("Observações (opcional)"), "  tesoura  ");
    await confirm();
    expect(await screen.findByText("Agendamento criado com sucesso!")).toBeInTheDocument();
    expect(args("create_appointment")).toEqual([
      { clientId: "c1", userId: "u-brisel", serviceId: "s2", startTime: `${TODAY} 09:00`, duration: 30, notes: "tesoura" },
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(args("get_appointments")).toHaveLength(2));
    expect(args("get_clients")).toHaveLength(1);
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    expect(screen.getByLabelText("Cliente *")).toHaveValue("");
    expect(screen.getByLabelText("Duração (minutos) *")).toHaveValue(30);
  });

  it("shows the command's refusal and keeps the form and its values", async () => {
    bridge.handle("create_appointment", () => {
      throw "Conflito de horário: Este profissional já possui um agendamento neste horário.";
    });
    await renderAgenda();
    await fillBooking("11:00");
    await confirm();
    expect(await screen.findByText(/neste horário\.$/)).toBeInTheDocument();
    expect(screen.getByLabelText("Horário de Início *")).toHaveValue("11:00");
  });

  it("a duration off the quarter hours is stopped by the page", async () => {
    await renderAgenda();
    await fillBooking("11:00", "20");
    // The web view's step check would stop it first; the handler checks again.
    screen.getByLabelText("Duração (minutos) *").removeAttribute("step");
    await confirm();
    expect(await screen.findByText("A duração deve ser múltipla de 15 minutos (mínimo de 15).")).toBeInTheDocument();
    expect(args("create_appointment")).toEqual([]);
  });

  it("closing keeps the values for the next opening", async () => {
    await renderAgenda();
    await fillBooking("11:00");
    await userEvent.click(within(dialog()).getByRole("button", { name: "Fechar" }));
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    expect(screen.getByLabelText("Horário de Início *")).toHaveValue("11:00");
  });
});

describe("AgendaView free quarter hours", () => {
  const column = (userId: string) => document.querySelector<HTMLElement>(`[data-column="${userId}"]`)!;
  const mark = () => document.querySelector<HTMLElement>("[data-free-slot]");
  // A point of a column's row (the column's top is at 0 in the test document).
  const inRow = (row: number) => ({ clientY: row * 64 + 20 });

  it("marks the free row under the pointer, and none over a covered one", async () => {
    await renderAgenda();
    fireEvent.mouseMove(column("u-brisel"), inRow(12));
    expect(mark()).toHaveAttribute("data-free-slot", "11:00");
    // 09:30 for 45 min covers 09:45; 07:45 for 30 min covers 08:00.
    fireEvent.mouseMove(column("u-brisel"), inRow(7));
    expect(mark()).toBeNull();
    fireEvent.mouseMove(column("u-brisel"), inRow(0));
    expect(mark()).toBeNull();
    fireEvent.mouseMove(column("u-owner"), inRow(0));
    expect(mark()).toHaveAttribute("data-free-slot", "08:00");
    fireEvent.mouseLeave(column("u-owner"));
    expect(mark()).toBeNull();
  });

  it("a click books that professional at that time of the shown day, the other fields as the form last held them", async () => {
    await renderAgenda();
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    await chooseClient("c1");
    await userEvent.click(within(dialog()).getByRole("button", { name: "Fechar" }));

    await userEvent.click(screen.getByTitle("Próximo dia"));
    fireEvent.click(column("u-brisel"), inRow(12));
    expect(screen.getByTestId("form-subtitle")).toHaveTextContent(bookingDayText(TOMORROW));
    expect(screen.getByLabelText("Barbeiro / Colaborador *")).toHaveValue("u-brisel");
    expect(screen.getByLabelText("Horário de Início *")).toHaveValue("11:00");
    expect(screen.getByLabelText("Cliente *")).toHaveValue("c1");
    await userEvent.selectOptions(screen.getByLabelText("Serviço *"), "s2");
    await userEvent.click(within(dialog()).getByRole("button", { name: "Confirmar Agendamento" }));
    expect(await screen.findByText("Agendamento criado com sucesso!")).toBeInTheDocument();
    expect(args("create_appointment")).toEqual([
      { clientId: "c1", userId: "u-brisel", serviceId: "s2", startTime: `${TOMORROW} 11:00`, duration: 30, notes: null },
    ]);
  });

  it("a click on a covered row, on a block or below the last row books nothing", async () => {
    await renderAgenda();
    fireEvent.click(column("u-brisel"), inRow(7));
    fireEvent.click(column("u-brisel"), inRow(44));
    await userEvent.click(block("a-done")!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("from the keyboard, the arrows move through the free rows, each brought into view, and Return books the marked one", async () => {
    // The test document has no scrolling of its own.
    const scrolled = vi.fn(function (this: Element) {
      return this.getAttribute("data-free-slot");
    });
    Element.prototype.scrollIntoView = scrolled;
    await renderAgenda();
    act(() => column("u-brisel").focus());
    expect(mark()).toHaveAttribute("data-free-slot", "08:15");
    expect(column("u-brisel")).toHaveAccessibleName("Agendar às 08:15 com Brisel Quental");
    await userEvent.keyboard("{ArrowUp}{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(mark()).toHaveAttribute("data-free-slot", "09:15");
    // 09:30 to 10:00 are taken.
    await userEvent.keyboard("{ArrowDown}");
    expect(mark()).toHaveAttribute("data-free-slot", "10:15");
    expect(scrolled).toHaveLastReturnedWith("10:15");
    await userEvent.keyboard("{Enter}");
    expect(screen.getByLabelText("Barbeiro / Colaborador *")).toHaveValue("u-brisel");
    expect(screen.getByLabelText("Horário de Início *")).toHaveValue("10:15");
  });
});

describe("AgendaView booking form", () => {
  const CLIENT_LIST: Client[] = [
    { id: "c3", name: "João Araújo", phone: "(21) 3333-5678", birthday: null, notes: null, created_at: null },
    ...CLIENTS,
  ];
  const search = () => screen.getByLabelText("Buscar cliente");
  async function openForm() {
    bridge.handle("get_clients", () => CLIENT_LIST);
    await renderAgenda();
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
  }
  // The clients the list shows once the user reaches it.
  async function listedClients() {
    await userEvent.click(screen.getByLabelText("Cliente *"));
    return texts("Cliente *");
  }

  it("says the day it books for", async () => {
    await openForm();
    expect(screen.getByTestId("form-subtitle")).toHaveTextContent(bookingDayText(TODAY));
  });

  it.each([
    { typed: "ARAUJO", listed: ["João Araújo ((21) 3333-5678)"] },
    { typed: "joão", listed: ["João Araújo ((21) 3333-5678)"] },
    { typed: "99999", listed: ["Vusco Dantas (11 99999-0000)"] },
    { typed: "O", listed: ["João Araújo ((21) 3333-5678)", "Vusco Dantas (11 99999-0000)", "Sem Telefone "] },
    { typed: "ninguém", listed: [] },
  ])("a search for $typed lists $listed after the first choice", async ({ typed, listed }) => {
    await openForm();
    await userEvent.type(search(), typed);
    expect(await listedClients()).toEqual(["Selecione o Cliente", ...listed]);
  });

  it("Return in the search chooses the first match and sends nothing; with nothing typed it chooses nothing", async () => {
    await openForm();
    await userEvent.type(search(), "{Enter}");
    expect(screen.getByLabelText("Cliente *")).toHaveValue("");
    await userEvent.type(search(), "dantas{Enter}");
    expect(screen.getByLabelText("Cliente *")).toHaveValue("c1");
    expect(dialog()).toBeInTheDocument();
    expect(screen.queryByRole("status")).toBeNull();
    expect(args("create_appointment")).toEqual([]);
  });

  it("keeps the chosen client in the list when a search leaves it out", async () => {
    await openForm();
    await chooseClient("c2");
    await userEvent.type(search(), "joao");
    expect(await listedClients()).toEqual(["Selecione o Cliente", "João Araújo ((21) 3333-5678)", "Sem Telefone "]);
    expect(screen.getByLabelText("Cliente *")).toHaveValue("c2");
  });

  it("makes the client options once for the loaded list, not at every opening", async () => {
    await openForm();
    await userEvent.click(screen.getByLabelText("Cliente *"));
    const first = screen.getByRole("option", { name: "Vusco Dantas (11 99999-0000)" });
    await userEvent.click(within(dialog()).getByRole("button", { name: "Fechar" }));
    await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
    await userEvent.click(screen.getByLabelText("Cliente *"));
    expect(screen.getByRole("option", { name: "Vusco Dantas (11 99999-0000)" })).toBe(first);
  });

  it("marks the start times at which the chosen professional is busy as taken", async () => {
    await openForm();
    const slot = (time: string) => within(screen.getByLabelText("Horário de Início *")).getByRole("option", { name: new RegExp(`^${time}`) });
    expect(slot("09:30")).toBeEnabled();
    await userEvent.selectOptions(screen.getByLabelText("Barbeiro / Colaborador *"), "u-brisel");
    expect(["09:15", "09:30", "09:45", "10:00", "10:15"].map((time) => [slot(time).textContent, (slot(time) as HTMLOptionElement).disabled])).toEqual([
      ["09:15", false],
      ["09:30 — ocupado", true],
      ["09:45 — ocupado", true],
      ["10:00 — ocupado", true],
      ["10:15", false],
    ]);
    // The completed appointment still takes its time.
    await userEvent.selectOptions(screen.getByLabelText("Barbeiro / Colaborador *"), "u-owner");
    expect(slot("09:30")).toBeEnabled();
    expect(slot("10:00")).toHaveTextContent("10:00 — ocupado");
    expect(slot("10:15")).toBeDisabled();
  });
});

describe("AgendaView cancelling", () => {
  it("the cancel control asks, deletes, reloads, and does not open the finish form", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await renderAgenda();
    await userEvent.click(within(block("a-pending")!).getByTitle("Cancelar agendamento"));
    expect(confirm).toHaveBeenCalledWith("Deseja realmente cancelar este agendamento?");
    expect(await screen.findByText("Agendamento cancelado com sucesso!")).toBeInTheDocument();
    expect(args("delete_appointment")).toEqual([{ id: "a-pending" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(args("get_appointments")).toHaveLength(2));
  });

  it("a refused confirm calls nothing; a failure shows the fixed text", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await renderAgenda();
    await userEvent.click(within(block("a-pending")!).getByTitle("Cancelar agendamento"));
    expect(args("delete_appointment")).toEqual([]);
    confirm.mockReturnValue(true);
    bridge.handle("delete_appointment", () => {
      throw "database is locked";
    });
    await userEvent.click(within(block("a-pending")!).getByTitle("Cancelar agendamento"));
    expect(await screen.findByText("Erro ao excluir agendamento.")).toBeInTheDocument();
    expect(screen.queryByText("database is locked")).toBeNull();
    expect(log).toHaveBeenCalled();
  });
});

describe("AgendaView finishing", () => {
  async function openFinish() {
    await renderAgenda();
    await userEvent.click(block("a-pending")!);
    return dialog();
  }
  const submit = () => userEvent.click(within(dialog()).getByRole("button", { name: "Concluir Atendimento" }));
  const split = () => [screen.getByTestId("split-professional").textContent, screen.getByTestId("split-shop").textContent];

  it("opens set from the appointment", async () => {
    const form = await openFinish();
    expect(within(form).getByRole("heading")).toHaveTextContent("Finalizar Agendamento — Vusco Dantas");
    expect(within(form).getByRole("button", { name: /Corte Premium/ })).toHaveAttribute("aria-pressed", "true");
    expect(within(form).getByRole("button", { name: /Barba Terapia/ })).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByLabelText("Preço Total (R$)")).toHaveValue(50);
    expect(screen.getByLabelText("Pagamento")).toHaveValue("pix");
    expect(screen.getByLabelText("Gorjeta (R$)")).toHaveValue(null);
    expect(screen.getByLabelText("Notas Rápidas / Observações")).toHaveValue("Pente 2 nas laterais");
    expect(screen.getByLabelText("Profissional (Quem Atendeu)")).toHaveValue("u-brisel");
    expect(within(screen.getByLabelText("Profissional (Quem Atendeu)")).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Lumo Varest (Dono/Admin)",
      "Brisel Quental (Barbeiro)",
    ]);
    expect(split()).toEqual(["R$ 25.00", "R$ 25.00"]);
  });

  it("a second service keeps the total, a typed total scales, and one create_visit records and completes", async () => {
    await openFinish();
    await userEvent.click(within(dialog()).getByRole("button", { name: /Barba Terapia/ }));
    // Corte 50 x 50 % + Barba 35 x 40 % (override) = 39 on a gross of 85, total kept at 50.
    expect(screen.getByLabelText("Preço Total (R$)")).toHaveValue(50);
    expect(split()).toEqual(["R$ 22.94", "R$ 27.06"]);
    await userEvent.clear(screen.getByLabelText("Preço Total (R$)"));
    await userEvent.type(screen.getByLabelText("Preço Total (R$)"), "80");
    await userEvent.type(screen.getByLabelText("Gorjeta (R$)"), "5.5");
    await userEvent.selectOptions(screen.getByLabelText("Pagamento"), "credit");
    expect(split()).toEqual(["R$ 42.21", "R$ 43.29"]);
    await submit();
    expect(await screen.findByText("Atendimento concluído e registrado com sucesso!")).toBeInTheDocument();
    expect(args("create_visit")).toEqual([
      {
        clientId: "c1",
        userId: "u-brisel",
        services: ["Corte Premium", "Barba Terapia"],
        totalAmount: 80,
        paymentMethod: "credit",
        notes: "Pente 2 nas laterais",
        tipAmount: 5.5,
        commissionAmount: 39 * (80 / 85),
        servicesDetailed:
          '[{"id":"s1","name":"Corte Premium","price":50,"commission_rate":50,"commission_paid":25},' +
          '{"id":"s2","name":"Barba Terapia","price":35,"commission_rate":40,"commission_paid":14}]',
        appointmentId: "a-pending",
      },
    ]);
    expect(bridge.commands().slice(5)).toEqual(["create_visit", "get_appointments"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("changing the professional applies their rates to the current total", async () => {
    await openFinish();
    await userEvent.click(within(dialog()).getByRole("button", { name: /Barba Terapia/ }));
    await userEvent.selectOptions(screen.getByLabelText("Profissional (Quem Atendeu)"), "u-owner");
    // 42.5 at catalogue rates, scaled to the kept total of 50.
    expect(split()).toEqual([`R$ ${(42.5 * (50 / 85)).toFixed(2)}`, `R$ ${(50 - 42.5 * (50 / 85)).toFixed(2)}`]);
  });

  it("with every service removed, asks for one", async () => {
    await openFinish();
    await userEvent.click(within(dialog()).getByRole("button", { name: /Corte Premium/ }));
    await submit();
    expect(await screen.findByText("Selecione pelo menos um serviço.")).toBeInTheDocument();
    expect(args("create_visit")).toEqual([]);
  });

  it("a refused visit shows the command's text and keeps the form open", async () => {
    bridge.handle("create_visit", () => {
      throw "Não é possível registrar atendimento sem um caixa aberto. Abra o caixa primeiro.";
    });
    await openFinish();
    await submit();
    expect(await screen.findByText("Não é possível registrar atendimento sem um caixa aberto. Abra o caixa primeiro.")).toBeInTheDocument();
    expect(dialog()).toBeInTheDocument();
  });

  it("after a failure with an empty text, shows the fallback and a retry sends the same appointment again", async () => {
    let calls = 0;
    bridge.handle("create_visit", () => {
      if (++calls === 1) throw "";
      return testVisit("v1");
    });
    await openFinish();
    await submit();
    expect(await screen.findByText("Erro ao registrar atendimento. Verifique se o caixa está aberto.")).toBeInTheDocument();
    expect(dialog()).toBeInTheDocument();
    await submit();
    expect(await screen.findByText("Atendimento concluído e registrado com sucesso!")).toBeInTheDocument();
    // The host completes the appointment with the visit and refuses it once completed: no second sale.
    expect(args("create_visit").map((a) => a.appointmentId)).toEqual(["a-pending", "a-pending"]);
    expect(bridge.commands()).not.toContain("complete_appointment");
  });

  it.each([
    ["a negative total", "Preço Total (R$)", "-50", "O preço total não pode ser negativo."],
    ["a negative tip", "Gorjeta (R$)", "-5", "A gorjeta não pode ser negativa."],
  ])("refuses %s, records nothing and keeps the form", async (_case, label, amount, refusal) => {
    await openFinish();
    fireEvent.change(screen.getByLabelText(label), { target: { value: amount } });
    await submit();
    expect(await screen.findByText(refusal)).toBeInTheDocument();
    expect(args("create_visit")).toEqual([]);
    expect(screen.getByLabelText(label)).toHaveValue(Number(amount));
  });

  it("records a total of 0", async () => {
    await openFinish();
    fireEvent.change(screen.getByLabelText("Preço Total (R$)"), { target: { value: "0" } });
    await submit();
    expect(await screen.findByText("Atendimento concluído e registrado com sucesso!")).toBeInTheDocument();
    expect(args("create_visit")).toMatchObject([{ totalAmount: 0, tipAmount: 0 }]);
  });

  it("a double click sends one visit", async () => {
    let release: () => void = () => {};
    bridge.handle("create_visit", () => new Promise((resolve) => (release = () => resolve(testVisit("v1")))));
    await openFinish();
    const button = within(dialog()).getByRole("button", { name: "Concluir Atendimento" });
    await userEvent.dblClick(button);
    release();
    expect(await screen.findByText("Atendimento concluído e registrado com sucesso!")).toBeInTheDocument();
    expect(args("create_visit")).toHaveLength(1);
  });
});
