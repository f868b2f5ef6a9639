import { useCallback, useEffect, useMemo, useState } from "react";
import { CalendarDays, ChevronLeft, ChevronRight, Loader2, Plus, Users } from "lucide-react";
import { readAmount } from "../../common/money";
import {
  createAppointment,
  createVisit,
  deleteAppointment,
  getAppointments,
  getBusinessHours,
  getClients,
  getServices,
  getUsers,
  type Appointment,
  type Client,
  type PaymentMethod,
  type Service,
  type User,
} from "../../common/api";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import { stepDate, todayLocal } from "./agendaDate";
import AgendaGrid from "./AgendaGrid";
import { buildTimeSlots } from "../../common/timeSlots";
import { GoldButton } from "../../common/GoldButton";
import { appointmentsOfDay, DEFAULT_CLOSING, DEFAULT_OPENING } from "./gridLayout";
import { checkBooking, EMPTY_BOOKING, type BookingFields } from "./booking";
import BookingModal from "./BookingModal";
import { useClientOptions } from "./ClientSelect";
import { BusyTimes } from "./freeSlots";
import FinishModal from "./FinishModal";
import {
  checkFinishAmounts,
  EMPTY_FINISH,
  finishFormFor,
  resplit,
  toggleService,
  visitArgs,
  type FinishForm,
} from "./finishing";

const LOAD_ERROR_TEXT = "Erro ao carregar dados da agenda:";

/** The day's agenda: one column per professional shown in the agenda, booking, cancelling, finishing. */
export default function AgendaView() {
  const toast = useToast();
  const [selectedDate, setSelectedDate] = useState(todayLocal);
  const [appointments, setAppointments] = useState<Appointment[]>([]);
  const [professionals, setProfessionals] = useState<User[]>([]);
  const [catalogue, setCatalogue] = useState<Service[]>([]);
  const [clients, setClients] = useState<Client[]>([]);
  const [opening, setOpening] = useState(DEFAULT_OPENING);
  const [closing, setClosing] = useState(DEFAULT_CLOSING);
  const [loading, setLoading] = useState(true);
  const [bookingOpen, setBookingOpen] = useState(false);
  const [booking, setBooking] = useState<BookingFields>(EMPTY_BOOKING);
  const [finishOpen, setFinishOpen] = useState(false);
  const [finish, setFinish] = useState<FinishForm>(EMPTY_FINISH);
  const savingBooking = useFormSubmit("Erro ao salvar agendamento.");
  const finishing = useFormSubmit("Erro ao registrar atendimento. Verifique se o caixa está aberto.");

  // Each call waits for the previous reply; the first failure ends the chain, keeping what arrived.
  useEffect(() => {
    let active = true;
    async function load() {
      setLoading(true);
      try {
        const [open, close] = await getBusinessHours();
        if (!active) return;
        setOpening(open);
        setClosing(close);
        const users = await getUsers();
        if (!active) return;
        setProfessionals(users.filter((user) => user.show_in_agenda !== 0));
        const services = await getServices();
        if (!active) return;
        setCatalogue(services);
        const clientList = await getClients();
        if (!active) return;
        setClients(clientList);
        const list = await getAppointments();
        if (!active) return;
        setAppointments(list);
      } catch (error) {
        console.error(LOAD_ERROR_TEXT, error);
      } finally {
        if (active) setLoading(false);
      }
    }
    void load();
    return () => {
      active = false;
    };
  }, []);

  // After a booking, a cancellation or a finished appointment only the appointments change.
  const reloadAppointments = useCallback(async () => {
    try {
      setAppointments(await getAppointments());
    } catch (error) {
      console.error(LOAD_ERROR_TEXT, error);
    }
  }, []);

  const slots = useMemo(() => buildTimeSlots(opening, closing), [opening, closing]);
  const dayAppointments = useMemo(() => appointmentsOfDay(appointments, selectedDate), [appointments, selectedDate]);
  const busyTimes = useMemo(() => new BusyTimes(appointments), [appointments]);
  const clientOptions = useClientOptions(clients);

  // A free quarter hour clicked in a professional's column: the form with them and that start time,
  // the other fields as the form last held them.
  const bookSlot = useCallback((userId: string, slot: string) => {
    setBooking((fields) => ({ ...fields, userId, slot }));
    setBookingOpen(true);
  }, []);

  function submitBooking() {
    const check = checkBooking(booking, selectedDate, appointments);
    if (!check.ok) {
      toast.error(check.message);
      return;
    }
    void savingBooking.submit(
      () => createAppointment({ ...check.args }),
      async () => {
        setBooking(EMPTY_BOOKING);
        setBookingOpen(false);
        toast.success("Agendamento criado com sucesso!");
        await reloadAppointments();
      },
    );
  }

  const cancelAppointment = useCallback(
    async (appointment: Appointment) => {
      if (!window.confirm("Deseja realmente cancelar este agendamento?")) return;
      try {
        await deleteAppointment({ id: appointment.id });
      } catch (error) {
        console.error("Erro ao excluir agendamento:", error);
        toast.error("Erro ao excluir agendamento.");
        return;
      }
      toast.success("Agendamento cancelado com sucesso!");
      await reloadAppointments();
    },
    [toast, reloadAppointments],
  );

  const openFinish = useCallback(
    (appointment: Appointment) => {
      setFinish(finishFormFor(appointment, professionals, catalogue));
      setFinishOpen(true);
    },
    [professionals, catalogue],
  );

  const onCancel = useCallback((appointment: Appointment) => void cancelAppointment(appointment), [cancelAppointment]);

  function submitFinish() {
    const appointment = finish.appointment;
    if (!appointment) return;
    const problem = finish.services.length === 0 ? "Selecione pelo menos um serviço." : checkFinishAmounts(finish);
    if (problem) {
      toast.error(problem);
      return;
    }
    const args = visitArgs(finish, appointment, professionals, catalogue);
    void finishing.submit(
      () => createVisit(args),
      async () => {
        setFinish(EMPTY_FINISH);
        setFinishOpen(false);
        toast.success("Atendimento concluído e registrado com sucesso!");
        await reloadAppointments();
      },
    );
  }

  const updateFinish = (change: (form: FinishForm) => FinishForm) => setFinish((form) => change(form));

  return (
    <div className="flex h-full flex-col gap-5 overflow-hidden p-8 animate-fade-in" data-view="agenda">
      <header className="flex flex-wrap items-center justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold text-white">Agenda de Atendimentos</h1>
          <p className="text-sm text-muted">Gerencie a agenda diária de serviços de cada profissional</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <div className="flex items-center gap-1 rounded-xl border border-border bg-card/60 p-1">
            <button
              type="button"
              title="Dia anterior"
              aria-label="Dia anterior"
              onClick={() => setSelectedDate((date) => stepDate(date, -1))}
              className="rounded-lg p-2 text-muted transition-colors hover:bg-white/5 hover:text-white"
            >
              <ChevronLeft size={16} />
            </button>
            <label className="flex items-center gap-2 px-1 text-sm text-white">
              <CalendarDays size={15} className="text-primary" />
              <input
                type="date"
                aria-label="Data da agenda"
                value={selectedDate}
                // A cleared field would match every day's appointments at once; the shown day stays instead.
                onChange={(e) => e.target.value && setSelectedDate(e.target.value)}
                className="bg-transparent text-sm text-white [color-scheme:dark] focus:outline-none"
              />
            </label>
            <button
              type="button"
              title="Próximo dia"
              aria-label="Próximo dia"
              onClick={() => setSelectedDate((date) => stepDate(date, 1))}
              className="rounded-lg p-2 text-muted transition-colors hover:bg-white/5 hover:text-white"
            >
              <ChevronRight size={16} />
            </button>
          </div>
          <button
            type="button"
            onClick={() => setSelectedDate(todayLocal())}
            className="rounded-xl border border-border bg-card/60 px-4 py-2.5 text-sm font-semibold text-white transition-colors hover:border-primary/50"
          >
            Hoje
          </button>
          <GoldButton
            type="button"
            onClick={() => setBookingOpen(true)}
            glow
            className="flex items-center gap-2 px-4 py-2.5"
          >
            <Plus size={16} /> Novo Agendamento
          </GoldButton>
        </div>
      </header>

      {loading ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 text-muted">
          <Loader2 size={28} className="animate-spin text-primary" />
          <p className="text-sm">Carregando agenda...</p>
        </div>
      ) : professionals.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 rounded-2xl border border-dashed border-border p-10 text-center">
          <Users size={36} className="text-muted" />
          <p className="text-lg font-semibold text-white">Nenhum profissional na agenda</p>
          <p className="max-w-md text-sm text-muted">
            Ative a opção "Exibir profissional na Agenda" nas configurações do perfil de seus colaboradores (Equipe) para que
            suas colunas apareçam aqui.
          </p>
        </div>
      ) : (
        <AgendaGrid
          professionals={professionals}
          slots={slots}
          opening={opening}
          closing={closing}
          date={selectedDate}
          dayAppointments={dayAppointments}
          busyTimes={busyTimes}
          onBookSlot={bookSlot}
          onFinish={openFinish}
          onCancel={onCancel}
        />
      )}

      {bookingOpen && (
        <BookingModal
          fields={booking}
          date={selectedDate}
          clients={clientOptions}
          professionals={professionals}
          catalogue={catalogue}
          slots={slots}
          busyTimes={busyTimes}
          onChange={setBooking}
          busy={savingBooking.busy}
          onSubmit={submitBooking}
          onClose={() => setBookingOpen(false)}
        />
      )}

      {finishOpen && (
        <FinishModal
          form={finish}
          professionals={professionals}
          catalogue={catalogue}
          busy={finishing.busy}
          onToggleService={(name) =>
            updateFinish((form) => resplit({ ...form, services: toggleService(form.services, name) }, professionals, catalogue))
          }
          onProfessional={(userId) => updateFinish((form) => resplit({ ...form, userId }, professionals, catalogue))}
          onTotal={(text) =>
            updateFinish((form) => resplit({ ...form, totalText: text, total: readAmount(text) }, professionals, catalogue))
          }
          onTip={(text) => updateFinish((form) => ({ ...form, tipText: text, tip: readAmount(text) }))}
          onPayment={(paymentMethod: PaymentMethod) => updateFinish((form) => ({ ...form, paymentMethod }))}
          onNotes={(notes) => updateFinish((form) => ({ ...form, notes }))}
          onSubmit={submitFinish}
          onClose={() => setFinishOpen(false)}
        />
      )}
    </div>
  );
}
