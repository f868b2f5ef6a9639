import { Fragment, useCallback, useEffect, useState, type FormEvent } from "react";
import { Clock, LoaderCircle, Pencil, Percent, Plus, Scissors, Trash2 } from "lucide-react";
import { createService, deleteService, getServices, updateService } from "../../common/api";
import { errorText } from "../../common/errors";
import { Label, SubmitButton, TextInput } from "../../common/Field";
import { ModalForm, ModalHeader } from "../../common/ModalForm";
import { formatMoney } from "../../common/money";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import { GoldButton } from "../../common/GoldButton";
import { checkServiceForm, EMPTY_SERVICE_FORM, formatRate, formFromService, type Service, type ServiceForm } from "./serviceForm";

const REMOVE_CONFIRM =
  "Tem certeza que deseja remover este serviço? Isso não alterará o histórico de atendimentos existentes.";

/** A name that may wrap after its slashes ("Selante/Progressiva") before it wraps inside a word. */
function breakableName(name: string) {
  return name.split("/").map((part, i) => (
    <Fragment key={i}>
      {i > 0 && (
        <>
          /<wbr />
        </>
      )}
      {part}
    </Fragment>
  ));
}

/** The service catalogue: cards, and a form that adds or edits one service. */
export default function ServicesView() {
  const toast = useToast();
  const [services, setServices] = useState<Service[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Service | null>(null);
  const [form, setForm] = useState<ServiceForm>(EMPTY_SERVICE_FORM);
  const saving = useFormSubmit("Erro ao salvar serviço.");

  // Loading starts on; the effect's first load and every later one end it when the reply arrives.
  const fetchServices = useCallback(
    () =>
      getServices()
        .then(
          (list) => {
            setServices(list);
            setLoadError(null);
          },
          (error) => setLoadError(errorText(error, "Erro ao carregar serviços.")),
        )
        .finally(() => setLoading(false)),
    [],
  );

  useEffect(() => {
    void fetchServices();
  }, [fetchServices]);

  function reload() {
    setLoading(true);
    void fetchServices();
  }

  function openForm(service: Service | null) {
    setEditing(service);
    setForm(service ? formFromService(service) : EMPTY_SERVICE_FORM);
    setFormOpen(true);
  }

  function closeForm() {
    setFormOpen(false);
    setEditing(null);
    setForm(EMPTY_SERVICE_FORM);
  }

  function save(event: FormEvent) {
    event.preventDefault();
    const check = checkServiceForm(form);
    if (!check.ok) {
      toast.error(check.message);
      return;
    }
    const values = { name: form.name, ...check.values };
    void saving.submit(
      () => (editing ? updateService({ id: editing.id, ...values }) : createService(values)),
      () => {
        toast.success(editing ? "Serviço atualizado com sucesso!" : "Novo serviço adicionado com sucesso!");
        closeForm();
        reload();
      },
    );
  }

  async function remove(service: Service) {
    if (!window.confirm(REMOVE_CONFIRM)) return;
    try {
      await deleteService({ id: service.id });
      toast.success("Serviço removido com sucesso!");
      reload();
    } catch (error) {
      toast.error(errorText(error, "Erro ao remover serviço."));
    }
  }

  const field = (key: keyof ServiceForm) => ({
    value: form[key],
    onChange: (e: { target: { value: string } }) => {
      const value = e.target.value;
      setForm((current) => ({ ...current, [key]: value }));
    },
  });

  return (
    <div className="h-full overflow-y-auto p-8 animate-fade-in" data-view="services">
      <header className="mb-8 flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold text-white">Serviços Oferecidos</h1>
          <p className="mt-1 text-sm text-muted">Configure o catálogo de serviços e preços cobrados nos atendimentos.</p>
        </div>
        <GoldButton
          type="button"
          onClick={() => openForm(null)}
          glow
          className="flex items-center gap-2 px-5 py-2.5"
        >
          <Plus size={16} />
          Novo Serviço
        </GoldButton>
      </header>

      {loadError !== null && (
        <div role="alert" className="mb-6 rounded-xl border border-red-500/30 bg-red-950/60 px-4 py-3 text-sm text-red-300">
          {loadError}
        </div>
      )}

      {loading ? (
        <div className="flex items-center justify-center gap-3 py-16 text-muted">
          <LoaderCircle size={20} className="animate-spin text-primary" />
          <span className="text-sm">Carregando serviços...</span>
        </div>
      ) : services.length === 0 ? (
        <p className="py-16 text-center text-sm text-muted">Nenhum serviço cadastrado no catálogo.</p>
      ) : (
        <ul className="grid grid-cols-1 gap-5 sm:grid-cols-2 md:grid-cols-3">
          {services.map((service) => (
            <li
              key={service.id}
              data-service-id={service.id}
              className="glass-panel glass-card-hover flex flex-col justify-between gap-5 rounded-2xl p-5"
            >
              <div className="flex items-start justify-between gap-4">
                <div className="min-w-0 flex-1">
                  <h2 className="flex items-start gap-2 text-lg font-bold leading-snug text-white">
                    <Scissors size={16} className="mt-1 shrink-0 text-primary" />
                    <span className="min-w-0 whitespace-pre-wrap [overflow-wrap:anywhere]">{breakableName(service.name)}</span>
                  </h2>
                  <p className="mt-2 flex items-center gap-1.5 text-xs text-muted">
                    <Percent size={12} className="shrink-0" />
                    Comissão Padrão: {formatRate(service.commission_rate)}
                  </p>
                  <p className="mt-1 flex items-center gap-1.5 text-xs text-muted">
                    <Clock size={12} className="shrink-0" />
                    Duração: {service.duration} minutos
                  </p>
                </div>
                <div className="shrink-0 text-right">
                  <p className="text-[10px] font-semibold uppercase tracking-wider text-muted">Preço</p>
                  <p className="text-xl font-bold text-primary">{formatMoney(service.price)}</p>
                </div>
              </div>
              <div className="flex gap-2 border-t border-border pt-4">
                <button
                  type="button"
                  onClick={() => openForm(service)}
                  className="flex flex-1 items-center justify-center gap-1.5 rounded-lg bg-white/5 px-3 py-2 text-xs font-semibold text-white transition-colors hover:bg-white/10"
                >
                  <Pencil size={13} />
                  Editar
                </button>
                <button
                  type="button"
                  onClick={() => void remove(service)}
                  className="flex flex-1 items-center justify-center gap-1.5 rounded-lg bg-red-500/10 px-3 py-2 text-xs font-semibold text-red-300 transition-colors hover:bg-red-500/20"
                >
                  <Trash2 size={13} />
                  Remover
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}

      {formOpen && (
        <ModalForm labelledBy="service-form-title" onSubmit={save} className="max-w-md p-6">
          <ModalHeader titleId="service-form-title" title={editing ? "Editar Serviço" : "Novo Serviço"} onClose={closeForm} />
          <div className="space-y-4">
            <div>
              <Label look="caps" htmlFor="service-name">
                Nome do Serviço
              </Label>
              <TextInput id="service-name" type="text" required placeholder="Ex: Barba Completa" {...field("name")} />
            </div>
            <div className="grid grid-cols-2 gap-3">
              <div>
                <Label look="caps" htmlFor="service-price">
                  Preço Carga (R$)
                </Label>
                <TextInput
                  id="service-price"
                  type="number"
                  step="0.01"
                  required
                  placeholder="Ex: 35.00"
                  {...field("price")}
                />
              </div>
              <div>
                <Label look="caps" htmlFor="service-commission">
                  Comissão Padrão (%)
                </Label>
                <TextInput
                  id="service-commission"
                  type="number"
                  min="0"
                  max="100"
                  required
                  placeholder="Ex: 50"
                  {...field("commission")}
                />
              </div>
            </div>
            <div>
              <Label look="caps" htmlFor="service-duration">
                Duração do Serviço (minutos)
              </Label>
              <TextInput
                id="service-duration"
                type="number"
                min="15"
                step="15"
                required
                placeholder="Ex: 30"
                aria-describedby="service-duration-hint"
                {...field("duration")}
              />
              <p id="service-duration-hint" className="mt-1.5 text-xs text-muted">
                Tempo estimado para o serviço (múltiplo de 15 minutos).
              </p>
            </div>
          </div>
          <SubmitButton busy={saving.busy} className="mt-6">
            Salvar Serviço
          </SubmitButton>
        </ModalForm>
      )}
    </div>
  );
}
