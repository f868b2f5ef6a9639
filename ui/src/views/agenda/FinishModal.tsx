import { Check, Info } from "lucide-react";
import { GroupCaption, Label, Select, TextArea, TextInput } from "../../common/Field";
import { formatMoney } from "../../common/money";
import type { PaymentMethod, Service, User } from "../../common/api";
import AgendaModal from "./AgendaModal";
import { PAYMENT_METHODS, type FinishForm } from "./finishing";

interface FinishModalProps {
  form: FinishForm;
  professionals: User[];
  catalogue: Service[];
  busy: boolean;
  onToggleService: (name: string) => void;
  onProfessional: (userId: string) => void;
  onTotal: (text: string) => void;
  onTip: (text: string) => void;
  onPayment: (method: PaymentMethod) => void;
  onNotes: (notes: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export default function FinishModal(props: FinishModalProps) {
  const { form, professionals, catalogue } = props;
  return (
    <AgendaModal
      title={`Finalizar Agendamento — ${form.appointment?.client_name ?? ""}`}
      label="Finalizar Agendamento"
      submitLabel="Concluir Atendimento"
      busy={props.busy}
      onSubmit={props.onSubmit}
      onClose={props.onClose}
    >
      <div>
        <GroupCaption>Serviços Feitos</GroupCaption>
        <div className="grid grid-cols-2 gap-2">
          {catalogue.map((service) => {
            const selected = form.services.includes(service.name);
            return (
              <button
                key={service.id}
                type="button"
                aria-pressed={selected}
                onClick={() => props.onToggleService(service.name)}
                className={`flex items-center justify-between gap-2 rounded-xl border px-3 py-2 text-left text-xs transition-colors ${
                  selected ? "border-primary bg-primary/15 text-white" : "border-border bg-background/40 text-muted hover:text-white"
                }`}
              >
                <span className="flex min-w-0 items-center gap-1.5">
                  {selected && <Check size={12} className="shrink-0 text-primary" />}
                  <span className="truncate font-semibold">{service.name}</span>
                </span>
                <span className="shrink-0 text-primary">{formatMoney(service.price)}</span>
              </button>
            );
          })}
        </div>
      </div>

      <div>
        <Label htmlFor="finish-notes">
          Notas Rápidas / Observações
        </Label>
        <TextArea
          density="compact"
          spinButtons={false}
          id="finish-notes"
          rows={3}
          value={form.notes}
          placeholder="Ex: Pente 2 nas laterais, cliente prefere tesoura no topo..."
          onChange={(e) => props.onNotes(e.target.value)}
          className="resize-none"
        />
      </div>

      <div>
        <Label htmlFor="finish-professional">
          Profissional (Quem Atendeu)
        </Label>
        <Select density="compact" id="finish-professional" value={form.userId} onChange={(e) => props.onProfessional(e.target.value)}>
          {professionals.map((professional) => (
            <option key={professional.id} value={professional.id}>
              {professional.name} ({professional.role === "admin" ? "Dono/Admin" : "Barbeiro"})
            </option>
          ))}
        </Select>
      </div>

      <div className="grid grid-cols-3 gap-3">
        <div>
          <Label htmlFor="finish-total">
            Preço Total (R$)
          </Label>
          <TextInput
            density="compact"
            spinButtons={false}
            id="finish-total"
            type="number"
            required
            step="any"
            value={form.totalText}
            onChange={(e) => props.onTotal(e.target.value)}
          />
        </div>
        <div>
          <Label htmlFor="finish-payment">
            Pagamento
          </Label>
          <Select
            density="compact"
            id="finish-payment"
            value={form.paymentMethod}
            onChange={(e) => props.onPayment(e.target.value as PaymentMethod)}
          >
            {PAYMENT_METHODS.map((method) => (
              <option key={method.value} value={method.value}>
                {method.label}
              </option>
            ))}
          </Select>
        </div>
        <div>
          <Label htmlFor="finish-tip">
            Gorjeta (R$)
          </Label>
          <TextInput
            density="compact"
            spinButtons={false}
            id="finish-tip"
            type="number"
            step={0.01}
            placeholder="Opcional"
            value={form.tipText}
            onChange={(e) => props.onTip(e.target.value)}
          />
        </div>
      </div>

      <div className="grid grid-cols-2 gap-3 rounded-xl border border-border bg-background/40 p-4" data-testid="finish-split">
        <div>
          <p className="text-[11px] font-semibold uppercase tracking-wider text-muted">Barbeiro:</p>
          <p className="text-lg font-bold text-primary" data-testid="split-professional">
            {formatMoney(form.commission + form.tip)}
          </p>
        </div>
        <div>
          <p className="flex items-center gap-1 text-[11px] font-semibold uppercase tracking-wider text-muted">
            Barbearia:
            <span title="A divisão de comissão é calculada sobre o valor bruto do serviço." className="cursor-help">
              <Info size={12} />
            </span>
          </p>
          <p className="text-lg font-bold text-white" data-testid="split-shop">
            {formatMoney(form.total - form.commission)}
          </p>
        </div>
      </div>
    </AgendaModal>
  );
}
