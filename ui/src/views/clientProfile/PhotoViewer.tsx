import { Calendar, Check, SlidersVertical, Sparkles, X } from "lucide-react";
import { formatDateBR } from "../../common/dates";
import { inWindow } from "../../common/ModalForm";
import type { VisitPhoto } from "../../common/api";
import PhotoImage from "./PhotoImage";

interface PhotoViewerProps {
  photo: VisitPhoto;
  clientName: string;
  onClose: () => void;
}

/** One photo at full size with its notes; a click on the backdrop closes it, a click inside does not. */
export default function PhotoViewer({ photo, clientName, onClose }: PhotoViewerProps) {
  return inWindow(
    <div
      data-testid="photo-viewer-backdrop"
      onClick={onClose}
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/95 p-4 animate-fade-in"
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={photo.style_name || "Corte Masculino"}
        onClick={(e) => e.stopPropagation()}
        className="grid max-h-[92vh] w-full max-w-4xl grid-cols-1 overflow-hidden rounded-2xl border border-border bg-card shadow-premium animate-scale-in md:grid-cols-2"
      >
        <div className="aspect-square bg-black">
          <PhotoImage filePath={photo.file_path} alt={photo.style_name || "Corte"} tile={false} className="h-full w-full object-cover" />
        </div>
        <div className="flex flex-col p-6">
          <div className="flex items-start justify-between gap-3">
            <div className="min-w-0">
              <h2 className="text-xl font-bold text-white">{photo.style_name || "Corte Masculino"}</h2>
              <p className="mt-1 flex items-center gap-1.5 text-xs text-muted">
                <Calendar size={13} /> Registrado em: {formatDateBR(photo.created_at)}
              </p>
            </div>
            <button type="button" aria-label="Fechar" onClick={onClose} className="rounded-lg p-1.5 text-muted hover:bg-white/5 hover:text-white">
              <X size={18} />
            </button>
          </div>
          <div className="mt-6 flex-1 space-y-5">
            {photo.tools_used && (
              <div>
                <h3 className="mb-1.5 flex items-center gap-1.5 text-xs font-semibold uppercase tracking-wider text-primary">
                  <SlidersVertical size={13} /> Técnicas / Pentes
                </h3>
                <p className="text-sm text-white">{photo.tools_used}</p>
              </div>
            )}
            {photo.products_used && (
              <div>
                <h3 className="mb-1.5 flex items-center gap-1.5 text-xs font-semibold uppercase tracking-wider text-primary">
                  <Sparkles size={13} /> Produtos Utilizados
                </h3>
                <p className="text-sm text-white">{photo.products_used}</p>
              </div>
            )}
          </div>
          <footer className="mt-6 flex items-center justify-between border-t border-border pt-4 text-xs text-muted">
            <span className="truncate">Cliente: {clientName}</span>
            <span className="flex shrink-0 items-center gap-1">
              <Check size={13} className="text-green-400" /> Dados Protegidos
            </span>
          </footer>
        </div>
      </div>
    </div>
  );
}
