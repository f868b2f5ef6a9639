import type { ReactNode } from "react";
import { Shield } from "lucide-react";
import loginBackground from "../assets/bg_barber.jpg";

export default function LoginScreen({ children }: { children: ReactNode }) {
  return (
    <div
      className="relative flex h-full w-full items-center justify-center bg-cover bg-center"
      style={{ backgroundImage: `url(${loginBackground})` }}
    >
      <div className="absolute inset-0 bg-black/55" />
      <div className="glass-panel relative z-10 w-full max-w-md rounded-2xl p-8 shadow-premium animate-fade-in">
        <div className="mb-6 flex flex-col items-center text-center">
          <div className="mb-3 flex h-14 w-14 items-center justify-center rounded-full bg-gradient-to-br from-primary-light to-primary-dark text-2xl font-extrabold text-background shadow-gold-glow">
            Q
          </div>
          <h1 className="flex items-center gap-2 text-2xl font-bold text-white">
            Quirovana
            <span className="rounded-full border border-primary/40 bg-primary/10 px-2 py-0.5 text-[10px] font-semibold text-primary">
              v2.0
            </span>
          </h1>
          <p className="mt-1 text-xs text-muted">Gestão Inteligente para Barbearias</p>
        </div>
        {children}
        <p className="mt-6 flex items-center justify-center gap-1.5 text-[11px] text-muted">
          <Shield size={12} /> Operando com segurança. Dados 100% locais e protegidos.
        </p>
      </div>
    </div>
  );
}
