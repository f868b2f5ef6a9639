import { Label, SubmitButton, TextArea, TextInput } from "../../common/Field";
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
          <Label htmlFor="new-client-name">
            Nome Completo
          </Label>
          <TextInput id="new-client-name" type="text" required value={values.name} placeholder="Ex: Orlavo Penst" onChange={set("name")} />
        </div>
        <div>
          <Label htmlFor="new-client-phone">
            WhatsApp / Telefone
          </Label>
          <TextInput
            id="new-client-phone"
            type="text"
            required
            value={values.phone}
            placeholder="Ex: (11) 99999-9999"
            onChange={set("phone")}
          />
        </div>
        <div>
          <Label htmlFor="new-client-birthday">
            Aniversário (Opcional)
          </Label>
          <TextInput id="new-client-birthday" type="date" value={values.birthday} onChange={set("birthday")} className="[color-scheme:dark]" />
        </div>
        <div>
          <Label htmlFor="new-client-notes">
            Observações Iniciais
          </Label>
          <TextArea
            id="new-client-notes"
            rows={2}
            value={values.notes}
            placeholder="Ex: Cabelo liso, prefere tesoura no topo."
            onChange={set("notes")}
            className="resize-none"
          />
        </div>
      </div>
      <SubmitButton busy={busy} className="mt-6">
        Cadastrar Cliente
      </SubmitButton>
    </ModalForm>
  );
}
