import { FIELD_CLASS, LABEL_CLASS, SUBMIT_BUTTON_CLASS } from "../../common/fieldClasses";
import { ModalForm, ModalHeader, submitWith } from "../../common/ModalForm";
import type { NewClientValues } from "./search";

interface NewClientModalProps {
  values: NewClientValues;
  busy: boolean;
  onChange: (values: NewClientValues) => void;
  onSubmit: () => void;
  onClose: () => void;
}

/** The registration form; its values live in the clients view so that they survive a close. */
export default function NewClientModal({ values, busy, onChange, onSubmit, onClose }: NewClientModalProps) {
  const set = (key: keyof NewClientValues) => (event: { target: { value: string } }) =>
    onChange({ ...values, [key]: event.target.value });

  return (
    <ModalForm label="Cadastrar Novo Cliente" onSubmit={submitWith(onSubmit)} className="max-w-lg p-6">
      <ModalHeader title="Cadastrar Novo Cliente" onClose={onClose} />
      <div className="space-y-4">
        <div>
          <label htmlFor="new-client-name" className={LABEL_CLASS}>
            Nome Completo
          </label>
          <input id="new-client-name" type="text" required value={values.name} placeholder="Ex: Orlavo Penst" onChange={set("name")} className={FIELD_CLASS} />
        </div>
        <div>
          <label htmlFor="new-client-phone" className={LABEL_CLASS}>
            WhatsApp / Telefone
          </label>
          <input
            id="new-client-phone"
            type="text"
            required
            value={values.phone}
            placeholder="Ex: (11) 99999-9999"
            onChange={set("phone")}
            className={FIELD_CLASS}
          />
        </div>
        <div>
          <label htmlFor="new-client-birthday" className={LABEL_CLASS}>
            Aniversário (Opcional)
          </label>
          <input id="new-client-birthday" type="date" value={values.birthday} onChange={set("birthday")} className={`${FIELD_CLASS} [color-scheme:dark]`} />
        </div>
        <div>
          <label htmlFor="new-client-notes" className={LABEL_CLASS}>
            Observações Iniciais
          </label>
          <textarea
            id="new-client-notes"
            rows={2}
            value={values.notes}
            placeholder="Ex: Cabelo liso, prefere tesoura no topo."
            onChange={set("notes")}
            className={`${FIELD_CLASS} resize-none`}
          />
        </div>
      </div>
      <button type="submit" disabled={busy} className={`mt-6 ${SUBMIT_BUTTON_CLASS}`}>
        Cadastrar Cliente
      </button>
    </ModalForm>
  );
}
