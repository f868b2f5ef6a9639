import { useMemo, useState, type KeyboardEvent } from "react";
import { Search } from "lucide-react";
import type { Service, User } from "../../common/api";
import { Label, Select, TextArea, TextInput } from "../../common/Field";
import { bookingDayText } from "./agendaDate";
import AgendaModal from "./AgendaModal";
import type { BookingFields } from "./booking";
import { firstMatch } from "./clientSearch";
import ClientSelect, { type ClientOptions } from "./ClientSelect";
import { takenSlots, type BusyTimes } from "./freeSlots";

interface BookingModalProps {
  fields: BookingFields;
  /** The agenda's shown day, which the booking is for. */
  date: string;
  clients: ClientOptions;
  professionals: User[];
  catalogue: Service[];
  slots: string[];
  /** Every loaded appointment as busy time, by professional id. */
  busyTimes: BusyTimes;
  busy: boolean;
  onChange: (fields: BookingFields) => void;
  onSubmit: () => void;
  onClose: () => void;
}

/** "Novo Agendamento": the form that books a client with a professional on the agenda's shown day. */
export default function BookingModal(props: BookingModalProps) {
  const { fields, date, clients, professionals, catalogue, slots, busyTimes, busy, onChange, onSubmit, onClose } = props;
  const set = (patch: Partial<BookingFields>) => onChange({ ...fields, ...patch });
  const [search, setSearch] = useState("");
  // Start times at which the chosen professional is already busy are offered, but marked and
  // disabled.
  const taken = useMemo(() => takenSlots(slots, date, busyTimes.of(fields.userId)), [slots, date, busyTimes, fields.userId]);

  // Return in the search chooses the first client it finds, and never sends the form.
  function chooseFirstMatch(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key !== "Enter") return;
    event.preventDefault();
    const index = firstMatch(clients.keys, search);
    if (index !== null) set({ clientId: clients.clients[index].id });
  }

  function chooseService(serviceId: string) {
    const service = catalogue.find((s) => s.id === serviceId);
    set(service ? { serviceId, durationText: String(service.duration) } : { serviceId });
  }

  return (
    <AgendaModal
      title="Novo Agendamento"
      subtitle={bookingDayText(date)}
      label="Novo Agendamento"
      submitLabel="Confirmar Agendamento"
      busy={busy}
      onSubmit={onSubmit}
      onClose={onClose}
    >
      <div>
        <Label htmlFor="booking-client">
          Cliente *
        </Label>
        <div className="relative mb-2">
          <Search size={14} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-muted" />
          <input
            id="booking-client-search"
            aria-label="Buscar cliente"
            placeholder="Buscar cliente..."
            autoComplete="off"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            onKeyDown={chooseFirstMatch}
            className="w-full rounded-lg border border-border bg-background/40 py-1.5 pl-8 pr-3 text-xs text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary"
          />
        </div>
        <ClientSelect id="booking-client" options={clients} search={search} value={fields.clientId} onChange={(clientId) => set({ clientId })} />
      </div>
      <div>
        <Label htmlFor="booking-professional">
          Barbeiro / Colaborador *
        </Label>
        <Select density="compact" spinButtons={false} id="booking-professional" required value={fields.userId} onChange={(e) => set({ userId: e.target.value })}>
          <option value="">Selecione o Barbeiro</option>
          {professionals.map((professional) => (
            <option key={professional.id} value={professional.id}>
              {professional.name}
            </option>
          ))}
        </Select>
      </div>
      <div>
        <Label htmlFor="booking-service">
          Serviço *
        </Label>
        <Select density="compact" spinButtons={false} id="booking-service" required value={fields.serviceId} onChange={(e) => chooseService(e.target.value)}>
          <option value="">Selecione o Serviço</option>
          {catalogue.map((service) => (
            <option key={service.id} value={service.id}>
              {service.name} - R$ {service.price.toFixed(2)} ({service.duration} min)
            </option>
          ))}
        </Select>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div>
          <Label htmlFor="booking-slot">
            Horário de Início *
          </Label>
          <Select density="compact" spinButtons={false} id="booking-slot" required value={fields.slot} onChange={(e) => set({ slot: e.target.value })}>
            <option value="">Selecione</option>
            {slots.map((slot) => (
              <option key={slot} value={slot} disabled={taken.has(slot)}>
                {taken.has(slot) ? `${slot} — ocupado` : slot}
              </option>
            ))}
          </Select>
        </div>
        <div>
          <Label htmlFor="booking-duration">
            Duração (minutos) *
          </Label>
          <TextInput
            density="compact"
            spinButtons={false}
            id="booking-duration"
            type="number"
            required
            min={15}
            step={15}
            value={fields.durationText}
            onChange={(e) => set({ durationText: e.target.value })}
          />
        </div>
      </div>
      <div>
        <Label htmlFor="booking-notes">
          Observações (opcional)
        </Label>
        <TextArea
          density="compact"
          spinButtons={false}
          id="booking-notes"
          rows={2}
          value={fields.notes}
          placeholder="Ex: Cliente tem preferência por corte na tesoura"
          onChange={(e) => set({ notes: e.target.value })}
          className="resize-none"
        />
      </div>
    </AgendaModal>
  );
}
