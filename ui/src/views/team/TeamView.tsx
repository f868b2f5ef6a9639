import { useEffect, useState } from "react";
import { Pencil, Plus, Trash2 } from "lucide-react";
import { errorText } from "../../common/errors";
import { deleteUser, getServices, type Service, type User } from "../../common/api";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import { GoldButton } from "../../common/GoldButton";
import ProfileFormModal from "./ProfileFormModal";
import { checkProfile, fieldsFromProfile, NEW_PROFILE_FIELDS, savedProfileText, sendProfile, type ProfileFields } from "./teamForm";

export interface TeamViewProps {
  users: User[];
  onRefreshUsers: () => void;
}

/** The administrators' team screen: one card per profile, the add/edit form and removal. */
export default function TeamView({ users, onRefreshUsers }: TeamViewProps) {
  const toast = useToast();
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<User | null>(null);
  const [fields, setFields] = useState<ProfileFields>(NEW_PROFILE_FIELDS);
  const [services, setServices] = useState<Service[]>([]);
  const saving = useFormSubmit("Erro ao salvar perfil.");

  // The catalogue for the overrides panel: on arrival and again whenever the form opens or closes.
  useEffect(() => {
    let active = true;
    getServices().then(
      (list) => {
        if (active) setServices(list);
      },
      (error) => console.error("Erro ao carregar serviços:", error),
    );
    return () => {
      active = false;
    };
  }, [formOpen]);

  function openNew() {
    setEditing(null);
    setFields(NEW_PROFILE_FIELDS);
    setFormOpen(true);
  }

  function openEdit(user: User) {
    setEditing(user);
    setFields(fieldsFromProfile(user));
    setFormOpen(true);
  }

  function close() {
    setFormOpen(false);
    setEditing(null);
    setFields((current) => ({ ...current, showInAgenda: true }));
  }

  function save() {
    const problem = checkProfile(fields, editing);
    if (problem) {
      toast.error(problem);
      return;
    }
    void saving.submit(
      () => sendProfile(fields, editing),
      () => {
        setFields(NEW_PROFILE_FIELDS);
        setEditing(null);
        setFormOpen(false);
        toast.success(savedProfileText(editing));
        onRefreshUsers();
      },
    );
  }

  async function remove(user: User) {
    if (!window.confirm("Tem certeza que deseja remover este profissional?")) return;
    try {
      await deleteUser({ id: user.id });
    } catch (error) {
      toast.error(errorText(error, "Erro ao remover usuário."));
      return;
    }
    toast.success("Profissional removido com sucesso!");
    onRefreshUsers();
  }

  return (
    <div className="h-full overflow-y-auto p-8 animate-fade-in" data-view="team">
      <header className="mb-8 flex flex-wrap items-center justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold text-white">Gerenciamento da Equipe</h1>
          <p className="text-sm text-muted">Gerencie os barbeiros, administradores e seus respectivos PINs de acesso local.</p>
        </div>
        <GoldButton
          type="button"
          onClick={openNew}
          glow
          className="flex items-center gap-2 px-4 py-2.5"
        >
          <Plus size={16} /> Novo Profissional
        </GoldButton>
      </header>

      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 md:grid-cols-3">
        {users.map((user) => (
          <article key={user.id} className="glass-panel glass-card-hover rounded-2xl p-5" data-profile={user.id}>
            <div className="mb-4 flex items-center gap-3">
              <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-primary to-primary-dark text-sm font-bold text-background">
                {user.name.slice(0, 2).toUpperCase()}
              </div>
              <div className="min-w-0">
                <h3 className="truncate font-semibold text-white" title={user.name}>
                  {user.name}
                </h3>
                <p className="text-xs text-muted">{user.role === "admin" ? "Administrador / Dono" : "Barbeiro"}</p>
              </div>
            </div>
            <div className="flex gap-2">
              <button
                type="button"
                onClick={() => openEdit(user)}
                className="flex flex-1 items-center justify-center gap-1.5 rounded-xl border border-border py-2 text-xs font-semibold text-white transition-colors hover:border-primary/50"
              >
                <Pencil size={13} /> Editar
              </button>
              <button
                type="button"
                onClick={() => void remove(user)}
                className="flex flex-1 items-center justify-center gap-1.5 rounded-xl border border-red-500/30 py-2 text-xs font-semibold text-red-300 transition-colors hover:bg-red-500/10"
              >
                <Trash2 size={13} /> Remover
              </button>
            </div>
          </article>
        ))}
      </div>

      {formOpen && (
        <ProfileFormModal
          editing={editing !== null}
          fields={fields}
          services={services}
          busy={saving.busy}
          onChange={setFields}
          onSubmit={save}
          onClose={close}
        />
      )}
    </div>
  );
}
