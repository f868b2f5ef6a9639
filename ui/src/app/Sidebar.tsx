import { LogOut, Settings } from "lucide-react";
import Avatar from "../common/avatar/Avatar";
import { isAdmin } from "../common/roles";
import type { User } from "../common/api";
import { listedViews, type ViewKey } from "./views";

interface SidebarProps {
  currentUser: User;
  viewKey: ViewKey;
  onNavigate: (view: ViewKey) => void;
  onOpenProfileSettings: () => void;
  onLogout: () => void;
}

export default function Sidebar({ currentUser, viewKey, onNavigate, onOpenProfileSettings, onLogout }: SidebarProps) {
  const admin = isAdmin(currentUser);
  return (
    <aside className="flex h-full w-64 shrink-0 flex-col border-r border-border bg-card/40 p-4">
      <div className="mb-8 flex items-center gap-3 px-2 pt-2">
        <img src="/logo.png" alt="Quirovana Logo" className="h-9 w-9 rounded-full object-cover" />
        <span className="text-lg font-bold tracking-wide text-white">Quirovana</span>
      </div>

      <nav className="flex flex-1 flex-col gap-1 overflow-y-auto">
        {listedViews(currentUser).map(({ key, label, icon: Icon }) => {
          const active = key === viewKey;
          return (
            <button
              key={key}
              type="button"
              onClick={() => onNavigate(key)}
              aria-current={active ? "page" : undefined}
              className={`flex w-full items-center gap-3 rounded-xl px-4 py-2.5 text-sm font-semibold transition-colors ${
                active ? "bg-primary text-background shadow-gold-glow" : "text-muted hover:bg-white/5 hover:text-white"
              }`}
            >
              <Icon size={18} /> {label}
            </button>
          );
        })}
      </nav>

      <div className="mt-4 border-t border-border pt-4">
        <div className="mb-3 flex items-center gap-3 px-2">
          <Avatar value={currentUser.avatar_url} alt={currentUser.name} className="h-9 w-9 shrink-0 rounded-full border border-border" />
          <div className="min-w-0 flex-1">
            <p className="truncate text-sm font-semibold text-white">{currentUser.name}</p>
            <p className="text-[11px] text-muted">{admin ? "Administrador" : "Barbeiro"}</p>
          </div>
          <button
            type="button"
            title="Configurações do Perfil"
            onClick={onOpenProfileSettings}
            className="rounded-lg p-1.5 text-muted transition-colors hover:bg-white/5 hover:text-primary"
          >
            <Settings size={16} />
          </button>
        </div>
        <button
          type="button"
          onClick={onLogout}
          className="flex w-full items-center justify-center gap-2 rounded-xl border border-border px-4 py-2 text-sm font-semibold text-muted transition-colors hover:border-red-500/40 hover:text-red-300"
        >
          <LogOut size={16} /> Sair da Sessão
        </button>
      </div>
    </aside>
  );
}
