import type { FormEvent } from "react";
import { X } from "lucide-react";
import type { NewClientValues } from "./search";

interface NewClientModalProps {
  values: NewClientValues;
  onChange: (values: NewClientValues) => void;
  onSubmit: () => void;
  onClose: () => void;
}

const fieldClass =
  "w-full rounded-xl border border-border bg-background/60 px-4 py-2.5 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary";
const labelClass = "mb-1.5 block text-xs font-semibold text-muted";

/** The registration form; its values live in the clients view so that they survive a close. */
export default function NewClientModal({ values, onChange, onSubmit, onClose }: NewClientModalProps) {
  const set = (key: keyof NewClientValues) => (event: { target: { value: string } }) =>
    onChange({ ...values, [key]: event.target.value });

  function submit(event: FormEvent) {
    event.preventDefault();
    onSubmit();
  }

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-4 backdrop-blur-sm animate-fade-in">
      <form
        onSubmit={submit}
        role="dialog"
        aria-modal="true"
        aria-label="Cadastrar Novo Cliente"
        className="w-full max-w-lg rounded-2xl border border-border bg-card p-6 shadow-premium animate-scale-in"
      >
        <header className="mb-5 flex items-center justify-between">
          <h2 className="text-lg font-bold text-white">Cadastrar Novo Cliente</h2>
          <button
            type="button"
            aria-label="Fechar"
            onClick={onClose}
            className="rounded-lg p-1.5 text-muted transition-colors hover:bg-white/5 hover:text-white"
          >
            <X size={18} />
          </button>
        </header>
        <div className="space-y-4">
          <div>
            <label htmlFor="new-client-name" className={labelClass}>
              Nome Completo
            </label>
            <input id="new-client-name" type="text" required value={values.name} placeholder="Ex: Orlavo Penst" onChange={set("name")} className={fieldClass} />
          </div>
          <div>
            <label htmlFor="new-client-phone" className={labelClass}>
              WhatsApp / Telefone
            </label>
            <input
              id="new-client-phone"
              type="text"
              required
              value={values.phone}
              placeholder="Ex: (11) 99999-9999"
              onChange={set("phone")}
              className={fieldClass}
            />
          </div>
          <div>
            <label htmlFor="new-client-birthday" className={labelClass}>
              Aniversário (Opcional)
            </label>
            <input id="new-client-birthday" type="date" value={values.birthday} onChange={set("birthday")} className={`${fieldClass} [color-scheme:dark]`} />
          </div>
          <div>
            <label htmlFor="new-client-notes" className={labelClass}>
              Observações Iniciais
            </label>
            <textarea
              id="new-client-notes"
              rows={2}
              value={values.notes}
              placeholder="Ex: Cabelo liso, prefere tesoura no topo."
              onChange={set("notes")}
              className={`${fieldClass} resize-none`}
            />
          </div>
        </div>
        <button
          type="submit"
          className="mt-6 w-full rounded-xl bg-primary py-3 text-sm font-bold text-background transition-colors hover:bg-primary-dark"
        >
          Cadastrar Cliente
        </button>
      </form>
    </div>
  );
}
