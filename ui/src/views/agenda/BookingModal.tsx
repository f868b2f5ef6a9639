import type { Client, Service, User } from "../../common/api";
import { Label, Select, TextArea, TextInput } from "../../common/Field";
import AgendaModal from "./AgendaModal";
import type { BookingFields } from "./booking";

interface BookingModalProps {
  fields: BookingFields;
  clients: Client[];
  professionals: User[];
  catalogue: Service[];
  slots: string[];
  busy: boolean;
  onChange: (fields: BookingFields) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export default function BookingModal({ fields, clients, professionals, catalogue, slots, busy, onChange, onSubmit, onClose }: BookingModalProps) {
  const set = (patch: Partial<BookingFields>) => onChange({ ...fields, ...patch });

  function chooseService(serviceId: string) {
    const service = catalogue.find((s) => s.id === serviceId);
    set(service ? { serviceId, durationText: String(service.duration) } : { serviceId });
  }

  return (
    <AgendaModal
      title="Novo Agendamento"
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
        <Select density="compact" spinButtons={false} id="booking-client" required value={fields.clientId} onChange={(e) => set({ clientId: e.target.value })}>
          <option value="">Selecione o Cliente</option>
          {clients.map((client) => (
            <option key={client.id} value={client.id}>
              {client.name} {client.phone ? `(${client.phone})` : ""}
            </option>
          ))}
        </Select>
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
              <option key={slot} value={slot}>
                {slot}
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
