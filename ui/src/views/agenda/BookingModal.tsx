import type { Client, Service, User } from "../../common/types";
import AgendaModal, { FIELD_CLASS, LABEL_CLASS } from "./AgendaModal";
import type { BookingFields } from "./booking";
import SelectField from "../../common/SelectField";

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
        <label htmlFor="booking-client" className={LABEL_CLASS}>
          Cliente *
        </label>
        <SelectField id="booking-client" required value={fields.clientId} onChange={(e) => set({ clientId: e.target.value })} className={FIELD_CLASS}>
          <option value="">Selecione o Cliente</option>
          {clients.map((client) => (
            <option key={client.id} value={client.id}>
              {client.name} {client.phone ? `(${client.phone})` : ""}
            </option>
          ))}
        </SelectField>
      </div>
      <div>
        <label htmlFor="booking-professional" className={LABEL_CLASS}>
          Barbeiro / Colaborador *
        </label>
        <SelectField id="booking-professional" required value={fields.userId} onChange={(e) => set({ userId: e.target.value })} className={FIELD_CLASS}>
          <option value="">Selecione o Barbeiro</option>
          {professionals.map((professional) => (
            <option key={professional.id} value={professional.id}>
              {professional.name}
            </option>
          ))}
        </SelectField>
      </div>
      <div>
        <label htmlFor="booking-service" className={LABEL_CLASS}>
          Serviço *
        </label>
        <SelectField id="booking-service" required value={fields.serviceId} onChange={(e) => chooseService(e.target.value)} className={FIELD_CLASS}>
          <option value="">Selecione o Serviço</option>
          {catalogue.map((service) => (
            <option key={service.id} value={service.id}>
              {service.name} - R$ {service.price.toFixed(2)} ({service.duration} min)
            </option>
          ))}
        </SelectField>
      </div>
      <div className="grid grid-cols-2 gap-4">
        <div>
          <label htmlFor="booking-slot" className={LABEL_CLASS}>
            Horário de Início *
          </label>
          <SelectField id="booking-slot" required value={fields.slot} onChange={(e) => set({ slot: e.target.value })} className={FIELD_CLASS}>
            <option value="">Selecione</option>
            {slots.map((slot) => (
              <option key={slot} value={slot}>
                {slot}
              </option>
            ))}
          </SelectField>
        </div>
        <div>
          <label htmlFor="booking-duration" className={LABEL_CLASS}>
            Duração (minutos) *
          </label>
          <input
            id="booking-duration"
            type="number"
            required
            min={15}
            step={15}
            value={fields.durationText}
            onChange={(e) => set({ durationText: e.target.value })}
            className={FIELD_CLASS}
          />
        </div>
      </div>
      <div>
        <label htmlFor="booking-notes" className={LABEL_CLASS}>
          Observações (opcional)
        </label>
        <textarea
          id="booking-notes"
          rows={2}
          value={fields.notes}
          placeholder="Ex: Cliente tem preferência por corte na tesoura"
          onChange={(e) => set({ notes: e.target.value })}
          className={`${FIELD_CLASS} resize-none`}
        />
      </div>
    </AgendaModal>
  );
}
