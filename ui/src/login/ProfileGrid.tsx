import { LoaderCircle, Plus, RotateCw } from "lucide-react";
import type { UsersLoad } from "../app/sessionState";
import Avatar from "../avatar/Avatar";
import { isAdmin } from "../common/roles";
import type { User } from "../common/types";
import LoginAlert from "./LoginAlert";

interface ProfileGridProps {
  users: User[];
  load: UsersLoad;
  hasOwner: boolean;
  onChoose: (user: User) => void;
  onNewProfile: () => void;
  onRetry: () => void;
}

export default function ProfileGrid({ users, load, hasOwner, onChoose, onNewProfile, onRetry }: ProfileGridProps) {
  const tag = "mt-1 rounded-full px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wider";
  // Whether an owner exists is known only from a list that was read: until then no profile is offered.
  const listRead = load.status === "loaded";
  return (
    <div>
      <h2 className="mb-4 text-center text-sm font-semibold text-muted">Selecione seu Perfil</h2>
      {load.status === "failed" && (
        <div className="mb-4 space-y-3">
          <LoginAlert>
            <span className="min-w-0">
              Não foi possível carregar os perfis.
              {load.error && <span className="mt-0.5 block break-words font-normal">{load.error}</span>}
            </span>
          </LoginAlert>
          <button
            type="button"
            onClick={onRetry}
            className="flex w-full items-center justify-center gap-2 rounded-xl border border-primary/50 py-2.5 text-sm font-semibold text-primary transition-colors hover:bg-primary/10"
          >
            <RotateCw size={16} /> Tentar novamente
          </button>
        </div>
      )}
      {load.status === "loading" && users.length === 0 && (
        <p className="flex items-center justify-center gap-2 py-6 text-sm text-muted">
          <LoaderCircle size={18} className="animate-spin text-primary" /> Carregando perfis...
        </p>
      )}
      {(users.length > 0 || listRead) && (
        <div className="grid grid-cols-3 gap-3">
          {users.map((user) => {
            const admin = isAdmin(user);
            return (
              <button
                key={user.id}
                type="button"
                onClick={() => onChoose(user)}
                className="glass-card-hover flex min-w-0 flex-col items-center rounded-xl border border-transparent p-3 hover:bg-white/5"
              >
                <Avatar value={user.avatar_url} alt={user.name} className="h-16 w-16 rounded-full border-2 border-border" />
                <span className="mt-2 w-full truncate text-center text-sm font-semibold text-white">{user.name}</span>
                <span className={`${tag} ${admin ? "bg-primary/20 text-primary" : "bg-white/10 text-muted"}`}>
                  {admin ? "Dono" : "Barbeiro"}
                </span>
              </button>
            );
          })}
          {listRead && (
            <button
              type="button"
              onClick={onNewProfile}
              title={hasOwner ? "Adicionar Novo Barbeiro" : "Cadastrar Perfil do Proprietário"}
              className="glass-card-hover flex min-w-0 flex-col items-center rounded-xl border border-transparent p-3 hover:bg-white/5"
            >
              <span className="flex h-16 w-16 items-center justify-center rounded-full border-2 border-dashed border-muted/50 text-muted">
                <Plus size={24} />
              </span>
              <span className="mt-2 text-sm font-semibold text-white">Novo Perfil</span>
              <span className={`${tag} ${hasOwner ? "bg-white/10 text-muted" : "bg-primary/20 text-primary"}`}>
                {hasOwner ? "Barbeiro" : "Dono"}
              </span>
            </button>
          )}
        </div>
      )}
    </div>
  );
}
