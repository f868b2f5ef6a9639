// Every form that creates or changes something sends one command for two submits in the same
// tick: a double click reaches the second submit before the button is drawn disabled.
import type { ReactElement } from "react";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import NewProfileModal from "../login/NewProfileModal";
import ProfileSettingsModal from "../profile/ProfileSettingsModal";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { testClient, testUser, testVisit } from "../test/records";
import { ToastProvider } from "../common/toast/ToastProvider";
import { todayLocal } from "../views/agenda/agendaDate";
import AgendaView from "../views/agenda/AgendaView";
import CashFlowView, { type CashFlowViewProps } from "../views/cash/CashFlowView";
import PhotoUploadModal from "../views/clientProfile/PhotoUploadModal";
import ClientsView from "../views/clients/ClientsView";
import ServicesView from "../views/services/ServicesView";
import SettingsView from "../views/settings/SettingsView";
import TeamView from "../views/team/TeamView";
import type { Appointment, CashDebit, CommissionSummary, Service, User } from "../common/api";

vi.setConfig({ testTimeout: 20_000 });

const OWNER = testUser("admin", "u-owner", "Lumo Varest");
const BARBER = testUser("barber", "u-rui", "Rui Lima");
const SERVICE: Service = { id: "s1", name: "Corte Premium", price: 50, commission_rate: 50, duration: 30 };
const CLIENT = testClient("c1", "Vusco Dantas");
const PENDING: Appointment = {
  id: "a1",
  client_id: "c1",
  client_name: "Vusco Dantas",
  user_id: "u-rui",
  user_name: "Rui Lima",
  service_id: "s1",
  service_name: "Corte Premium",
  start_time: `${todayLocal()} 09:00`,
  duration: 30,
  notes: null,
  status: "pending",
  created_at: "",
};
const DEBIT: CashDebit = {
  id: "d1",
  user_id: "u-rui",
  user_name: "Rui Lima",
  amount: 30,
  description: "Almoço",
  status: "pending",
  settled_at: null,
  settled_by: null,
  created_at: "2024-05-10T12:30:00-03:00",
};
/** A month with nothing earned yet. */
const NO_EARNINGS: CommissionSummary = {
  today_revenue: 0,
  today_commission: 0,
  today_tips: 0,
  today_shop: 0,
  today_withdrawals: 0,
  week_revenue: 0,
  week_commission: 0,
  week_tips: 0,
  week_shop: 0,
  week_withdrawals: 0,
  month_revenue: 0,
  month_commission: 0,
  month_tips: 0,
  month_shop: 0,
  month_withdrawals: 0,
  barber_breakdown: [],
};

const userReply = (a: Record<string, unknown>): User => ({ ...BARBER, id: String(a.id ?? "u-new"), name: String(a.name) });

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge({
    create_user: userReply,
    create_user_at_login: userReply,
    update_user: userReply,
    update_user_commissions: () => null,
    get_services: () => [SERVICE],
    create_service: () => SERVICE,
    update_service: () => SERVICE,
    create_client: () => CLIENT,
    process_and_save_photo: () => "photo-1",
    get_business_hours: () => ["08:00", "19:00"],
    save_business_hours: () => null,
    get_users: () => [OWNER, BARBER],
    get_clients: () => [CLIENT],
    get_appointments: () => [PENDING],
    create_appointment: () => PENDING,
    create_visit: () => testVisit("v1"),
    complete_appointment: () => null,
    get_commission_summary: () => NO_EARNINGS,
    get_cash_debits: () => [DEBIT],
    get_cash_status: () => "reg-1",
    open_cash_register: () => "reg-1",
    create_cash_transaction: () => null,
    settle_cash_debit: () => null,
  });
});
afterEach(() => {
  removeFakeBridge();
  vi.useRealTimers();
});

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const sent = (command: string) => bridge.calls.filter((c) => c.cmd === command).length;

function show(ui: ReactElement) {
  render(<ToastProvider>{ui}</ToastProvider>);
}

function cashView(over: Partial<CashFlowViewProps>) {
  const props: CashFlowViewProps = {
    cashOpen: true,
    cashAmount: 100,
    currentUser: OWNER,
    onRefreshData: () => {},
    showOpenCashModalDirectly: false,
    onCloseOpenCashModalDirectly: () => {},
    showTransactionModalDirectly: false,
    onCloseTransactionModalDirectly: () => {},
    preSelectedTransactionType: "entry",
    onCloseCash: () => {},
    ...over,
  };
  show(<CashFlowView {...props} />);
}

async function choosePhoto() {
  const file = new File(["x"], "foto.jpg", { type: "image/jpeg" });
  // jsdom's files cannot read themselves; the web view's can.
  file.arrayBuffer = async () => new Uint8Array([255, 216, 255]).buffer;
  await userEvent.upload(screen.getByTestId("photo-file"), file);
  await waitFor(() => expect(screen.getByRole("button", { name: "Salvar na Galeria" })).toBeEnabled());
}

interface FormCase {
  form: string;
  /** Shows the form filled in and ready; gives the button whose two clicks send it. */
  prepare: () => Promise<HTMLElement>;
  command: string;
  success: string;
}

const FORMS: FormCase[] = [
  {
    form: "login: owner profile",
    command: "create_user_at_login",
    success: "Perfil do proprietário cadastrado com sucesso!",
    prepare: async () => {
      show(<NewProfileModal hasOwner={false} onClose={() => {}} onSuccess={() => {}} />);
      type("Nome do Proprietário", "Lumo Varest");
      type("PIN (4 a 6 dígitos)", "2468");
      type("Confirmar PIN", "2468");
      return screen.getByRole("button", { name: /Criar Perfil do Proprietário/ });
    },
  },
  {
    form: "team: new profile",
    command: "create_user",
    success: "Novo profissional adicionado com sucesso!",
    prepare: async () => {
      show(<TeamView users={[OWNER]} onRefreshUsers={() => {}} />);
      await userEvent.click(screen.getByRole("button", { name: /Novo Profissional/ }));
      type("Nome Completo", "Rui Lima");
      type("PIN de Acesso (4-6 dígitos)", "1357");
      return screen.getByRole("button", { name: "Salvar Perfil" });
    },
  },
  {
    form: "team: profile edit",
    command: "update_user",
    success: "Perfil atualizado com sucesso!",
    prepare: async () => {
      show(<TeamView users={[OWNER, BARBER]} onRefreshUsers={() => {}} />);
      const card = screen.getByText("Rui Lima").closest("article")!;
      await userEvent.click(within(card).getByRole("button", { name: /Editar/ }));
      return screen.getByRole("button", { name: "Salvar Perfil" });
    },
  },
  {
    form: "clients: new client",
    command: "create_client",
    success: "Cliente cadastrado com sucesso!",
    prepare: async () => {
      show(
        <ClientsView
          clients={[]}
          onSelectClient={() => {}}
          onRefreshClients={() => {}}
          showNewClientModalDirectly
          onCloseNewClientModalDirectly={() => {}}
        />,
      );
      type("Nome Completo", "Vusco Dantas");
      type("WhatsApp / Telefone", "11 99999-0000");
      return screen.getByRole("button", { name: "Cadastrar Cliente" });
    },
  },
  {
    form: "services: new service",
    command: "create_service",
    success: "Novo serviço adicionado com sucesso!",
    prepare: async () => {
      show(<ServicesView />);
      await screen.findByText("Corte Premium");
      await userEvent.click(screen.getByRole("button", { name: "Novo Serviço" }));
      type("Nome do Serviço", "Barba");
      type("Preço Carga (R$)", "35");
      return screen.getByRole("button", { name: "Salvar Serviço" });
    },
  },
  {
    form: "services: service edit",
    command: "update_service",
    success: "Serviço atualizado com sucesso!",
    prepare: async () => {
      show(<ServicesView />);
      await userEvent.click(await screen.findByRole("button", { name: "Editar" }));
      return screen.getByRole("button", { name: "Salvar Serviço" });
    },
  },
  {
    form: "client profile: photo",
    command: "process_and_save_photo",
    success: "Foto processada, compactada para WebP (800x800px) e salva com sucesso!",
    prepare: async () => {
      show(<PhotoUploadModal clientId="c1" visitId="v1" onClose={() => {}} onSuccess={() => {}} />);
      await choosePhoto();
      return screen.getByRole("button", { name: "Salvar na Galeria" });
    },
  },
  {
    form: "agenda: booking",
    command: "create_appointment",
    success: "Agendamento criado com sucesso!",
    prepare: async () => {
      show(<AgendaView />);
      await screen.findByTestId("agenda-grid");
      await userEvent.click(screen.getByRole("button", { name: /Novo Agendamento/ }));
      // The client list fills in once the user reaches it.
      await userEvent.click(screen.getByLabelText("Cliente *"));
      type("Cliente *", "c1");
      type("Barbeiro / Colaborador *", "u-owner");
      type("Serviço *", "s1");
      type("Horário de Início *", "10:00");
      return screen.getByRole("button", { name: "Confirmar Agendamento" });
    },
  },
  {
    form: "agenda: finishing",
    command: "create_visit",
    success: "Atendimento concluído e registrado com sucesso!",
    prepare: async () => {
      show(<AgendaView />);
      await screen.findByTestId("agenda-grid");
      await userEvent.click(document.querySelector<HTMLElement>('[data-appointment="a1"]')!);
      return screen.getByRole("button", { name: "Concluir Atendimento" });
    },
  },
  {
    form: "cash: opening",
    command: "open_cash_register",
    success: "Caixa aberto com sucesso!",
    prepare: async () => {
      cashView({ cashOpen: false, cashAmount: 0, showOpenCashModalDirectly: true });
      return screen.getByRole("button", { name: "Confirmar e Iniciar Caixa" });
    },
  },
  {
    form: "cash: movement",
    command: "create_cash_transaction",
    success: "Entrada registrada com sucesso!",
    prepare: async () => {
      cashView({ showTransactionModalDirectly: true });
      type("Valor (R$)", "20");
      type("Descrição / Motivo", "Toalhas");
      return screen.getByRole("button", { name: "Confirmar Entrada" });
    },
  },
  {
    form: "cash: Dar Baixa",
    command: "settle_cash_debit",
    success: "Débito baixado com sucesso!",
    prepare: async () => {
      cashView({});
      return screen.findByRole("button", { name: "Dar Baixa" });
    },
  },
  {
    form: "settings: hours",
    command: "save_business_hours",
    success: "Configurações de horários salvas com sucesso!",
    prepare: async () => {
      show(<SettingsView />);
      await screen.findByLabelText("Hora de Abertura");
      return screen.getByRole("button", { name: "Salvar Horários" });
    },
  },
  {
    form: "profile settings",
    command: "update_user",
    success: "Dados do perfil atualizados com sucesso!",
    prepare: async () => {
      show(<ProfileSettingsModal currentUser={BARBER} onClose={() => {}} onUpdateSuccess={() => {}} />);
      return screen.getByRole("button", { name: "Salvar Alterações" });
    },
  },
];

describe("two submits in one tick", () => {
  it.each(FORMS)("$form sends $command once", async ({ prepare, command, success }) => {
    const button = await prepare();
    act(() => {
      fireEvent.click(button);
      fireEvent.click(button);
    });
    expect(await screen.findByText(success)).toBeInTheDocument();
    expect(sent(command)).toBe(1);
  });
});

describe("the photo form after its photo was saved", () => {
  it("sends no second photo while it waits to close", async () => {
    const onClose = vi.fn();
    show(<PhotoUploadModal clientId="c1" visitId="v1" onClose={onClose} onSuccess={() => {}} />);
    await choosePhoto();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(screen.getByRole("button", { name: "Salvar na Galeria" }));
    await screen.findByText(FORMS.find((f) => f.command === "process_and_save_photo")!.success);
    // The button is disabled now; the form's own submit (Enter in a field) still arrives.
    fireEvent.submit(screen.getByRole("dialog"));
    // Awaited, so the submission ends inside the test rather than after the page is gone.
    await act(async () => {
      vi.advanceTimersByTime(1500);
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(sent("process_and_save_photo")).toBe(1);
  });
});
