import { Plus } from "lucide-react";
import Avatar from "../avatar/Avatar";
import { isAdmin } from "../common/roles";
import type { User } from "../common/types";

interface ProfileGridProps {
  users: User[];
  hasOwner: boolean;
  onChoose: (user: User) => void;
  onNewProfile: () => void;
}

export default function ProfileGrid({ users, hasOwner, onChoose, onNewProfile }: ProfileGridProps) {
  const tag = "mt-1 rounded-full px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wider";
  return (
    <div>
      <h2 className="mb-4 text-center text-sm font-semibold text-muted">Selecione seu Perfil</h2>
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
      </div>
    </div>
  );
}
