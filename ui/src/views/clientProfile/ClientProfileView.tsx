import { useCallback, useEffect, useRef, useState } from "react";
import { Calendar, CalendarDays, FileText, Image as ImageIcon, Loader2, MessageSquare, Phone, Plus } from "lucide-react";
import { formatDateBR, formatTimeBR } from "../../common/dates";
import { errorText } from "../../common/errors";
import { onExternalOpenFailed } from "../../common/externalOpen";
import { useToast } from "../../common/toast/ToastProvider";
import { formatMoney } from "../../common/money";
import { createVisit, getClientProfile, type ClientProfile, type User, type Visit, type VisitPhoto } from "../../common/api";
import { serviceNames } from "../../common/visitServices";
import PhotoImage from "./PhotoImage";
import PhotoUploadModal from "./PhotoUploadModal";
import PhotoViewer from "./PhotoViewer";
import { loadFirstTiles, type EarlyTile, type EarlyTiles } from "./storedPhoto";
import {
  AUTOMATIC_VISIT_FAILURE,
  automaticVisitArgs,
  birthdayText,
  whatsappUrl,
} from "./profile";

export interface ClientProfileViewProps {
  clientId: string;
  currentUser: User;
  onBack: () => void;
}

type Tab = "gallery" | "history";

/**
 * How long a profile waits for its gallery's first pictures before it is drawn without them: tiles
 * kept on disk come in a few milliseconds; one made now from its photo may take longer, and then
 * shows once it is in.
 */
const FIRST_TILES_WAIT_MS = 100;

function GalleryTile({ photo, early, onOpen }: { photo: VisitPhoto; early?: EarlyTile; onOpen: () => void }) {
  return (
    <button
      type="button"
      onClick={onOpen}
      data-testid="gallery-tile"
      className="group relative aspect-square overflow-hidden rounded-xl border border-border bg-black/40"
    >
      <PhotoImage filePath={photo.file_path} alt={photo.style_name || "Corte"} tile early={early} className="h-full w-full object-cover" />
      <div className="absolute inset-0 flex flex-col justify-end bg-gradient-to-t from-black/90 via-black/50 to-transparent p-3 text-left opacity-0 transition-opacity group-hover:opacity-100">
        {photo.style_name && <p className="truncate text-sm font-bold text-white">{photo.style_name}</p>}
        {photo.tools_used && <p className="truncate text-xs text-primary-light">🛠️ {photo.tools_used}</p>}
        <p className="mt-0.5 text-[10px] text-muted">{formatDateBR(photo.created_at)}</p>
      </div>
    </button>
  );
}

function VisitPanel({ visit, onAttach }: { visit: Visit; onAttach: () => void }) {
  return (
    <div className="glass-panel flex flex-wrap items-start justify-between gap-4 rounded-2xl p-5" data-testid="visit-panel">
      <div className="min-w-0 flex-1 space-y-2">
        <span className="inline-block rounded-full bg-primary/10 px-3 py-1 text-xs font-semibold text-primary">
          {formatDateBR(visit.visit_date)} às {formatTimeBR(visit.visit_date)}
        </span>
        <p className="text-sm text-muted">
          Atendido por: <strong className="text-white">{visit.barber_name || "Barbeiro"}</strong>
        </p>
        <div className="flex flex-wrap gap-1.5">
          {serviceNames(visit.services).map((name, i) => (
            <span key={i} className="rounded-md border border-border bg-background/60 px-2 py-0.5 text-xs text-white">
              {name}
            </span>
          ))}
        </div>
        {visit.notes && (
          <p className="text-xs italic text-muted">
            <span className="not-italic text-muted/70">Observação: </span>
            {visit.notes}
          </p>
        )}
      </div>
      <div className="flex flex-col items-end gap-3">
        <div className="text-right">
          <p className="text-[11px] uppercase tracking-wider text-muted">Valor Pago</p>
          <p className="text-lg font-bold text-primary">
            {formatMoney(visit.total_amount)} ({visit.payment_method})
          </p>
        </div>
        <button
          type="button"
          onClick={onAttach}
          className="flex items-center gap-1.5 rounded-lg border border-primary/40 px-3 py-1.5 text-xs font-semibold text-primary transition-colors hover:bg-primary/10"
        >
          <Plus size={14} /> Anexar Foto
        </button>
      </div>
    </div>
  );
}

export const WHATSAPP_OPEN_FAILED = "O sistema não conseguiu abrir a conversa do WhatsApp.";

/** One client's card, style gallery and visit history, with the photo upload and the WhatsApp invitation. */
export default function ClientProfileView({ clientId, currentUser, onBack }: ClientProfileViewProps) {
  const [profile, setProfile] = useState<ClientProfile | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("gallery");
  const [photoModalOpen, setPhotoModalOpen] = useState(false);
  const [photoVisitId, setPhotoVisitId] = useState("");
  const [viewedPhoto, setViewedPhoto] = useState<VisitPhoto | null>(null);
  const [earlyTiles, setEarlyTiles] = useState<EarlyTiles>(() => new Map());
  // Only the latest load may set the screen: a reply for a client shown earlier is dropped.
  const latestLoad = useRef(0);
  const toast = useToast();

  // The conversation opens in the system's browser; when the system cannot open it, the user is told.
  useEffect(() => {
    let disposed = false;
    let unlisten: (() => void) | null = null;
    onExternalOpenFailed(() => toast.error(WHATSAPP_OPEN_FAILED))
      .then((off) => {
        if (disposed) off();
        else unlisten = off;
      })
      .catch((failure) => console.warn("Não foi possível acompanhar a abertura de endereços:", failure));
    return () => {
      disposed = true;
      try {
        unlisten?.();
      } catch (failure) {
        console.warn("Não foi possível acompanhar a abertura de endereços:", failure);
      }
    };
  }, [toast]);

  // Reads the profile; the screen changes only once the reply is in.
  const fetchProfile = useCallback(() => {
    const ticket = ++latestLoad.current;
    return getClientProfile({ clientId }).then(
      async (reply) => {
        if (ticket !== latestLoad.current) return;
        // The first screen's tiles are asked for at once, and the view waits for them a moment.
        const early = await loadFirstTiles(
          (reply?.photos ?? []).map((photo) => photo.file_path),
          FIRST_TILES_WAIT_MS,
        );
        if (ticket !== latestLoad.current) return;
        setEarlyTiles(early);
        setProfile(reply);
        setError(null);
        setLoading(false);
      },
      (failure: unknown) => {
        if (ticket !== latestLoad.current) return;
        setError(errorText(failure, "Erro ao carregar perfil do cliente."));
        setLoading(false);
      },
    );
  }, [clientId]);

  // A new client shows the loading screen until its reply arrives.
  const [shownClientId, setShownClientId] = useState(clientId);
  if (shownClientId !== clientId) {
    setShownClientId(clientId);
    setLoading(true);
  }

  useEffect(() => {
    void fetchProfile();
  }, [fetchProfile]);

  const load = useCallback(async () => {
    setLoading(true);
    await fetchProfile();
  }, [fetchProfile]);

  const openPhotoModal = (visitId: string) => {
    setPhotoVisitId(visitId);
    setPhotoModalOpen(true);
  };

  // A photo belongs to a visit: the newest one, or a visit made now for a client who has none.
  async function attachFromEmptyGallery() {
    if (!profile) return;
    if (profile.visits.length > 0) {
      openPhotoModal(profile.visits[0].id);
      return;
    }
    setLoading(true);
    let visit: Visit;
    try {
      visit = await createVisit(automaticVisitArgs(clientId, currentUser.id));
    } catch (failure) {
      setLoading(false);
      window.alert(AUTOMATIC_VISIT_FAILURE + errorText(failure, ""));
      return;
    }
    await load();
    openPhotoModal(visit.id);
  }

  function openWhatsApp() {
    if (profile) window.open(whatsappUrl(profile.client), "_blank");
  }

  // Every state's outer element is the same element with the same fade: the view fades in once,
  // from the click on, and the profile drawn when its reply is in does not start it again.
  if (loading) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 text-muted animate-fade-in" data-view="client-profile">
        <Loader2 size={32} className="animate-spin text-primary" />
        <p className="text-sm">Carregando perfil do cliente...</p>
      </div>
    );
  }

  if (error !== null || !profile) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-4 animate-fade-in" data-view="client-profile">
        <p className="text-sm text-red-400" role="alert">
          {error || "Cliente não encontrado"}
        </p>
        <button type="button" onClick={onBack} className="rounded-xl border border-border px-4 py-2 text-sm text-white hover:bg-white/5">
          Voltar
        </button>
      </div>
    );
  }

  const { client, visits, photos } = profile;
  const tabClass = (key: Tab) =>
    `flex items-center gap-2 border-b-2 px-1 pb-3 text-sm font-semibold transition-colors ${
      tab === key ? "border-primary text-primary" : "border-transparent text-muted hover:text-white"
    }`;

  return (
    <div className="h-full space-y-6 overflow-y-auto p-6 animate-fade-in" data-view="client-profile">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <button type="button" onClick={onBack} className="rounded-lg px-2 py-1 text-sm font-semibold text-muted hover:bg-white/5 hover:text-white">
            ← Voltar
          </button>
          <span className="h-5 w-px bg-border" />
          <h1 className="text-xl font-bold text-white">Perfil do Cliente</h1>
        </div>
        <button
          type="button"
          onClick={openWhatsApp}
          className="flex items-center gap-2 rounded-xl bg-green-600 px-4 py-2.5 text-sm font-bold text-white transition-colors hover:bg-green-500"
        >
          <MessageSquare size={16} /> Marketing WhatsApp
        </button>
      </header>

      <section className="glass-panel flex flex-col gap-6 rounded-2xl p-6 md:flex-row">
        <div className="flex min-w-0 items-center gap-4 md:w-1/2">
          <div className="flex h-16 w-16 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-primary-light to-primary-dark text-xl font-bold text-background">
            {client.name.slice(0, 2).toUpperCase()}
          </div>
          <div className="min-w-0 space-y-1">
            <h2 className="truncate text-xl font-bold text-white">{client.name}</h2>
            <p className="flex items-center gap-1.5 text-sm text-muted">
              <Phone size={14} /> {client.phone}
            </p>
            {client.birthday && (
              <p className="flex items-center gap-1.5 text-sm text-muted">
                <Calendar size={14} /> Aniversário: {birthdayText(client.birthday)}
              </p>
            )}
          </div>
        </div>
        <div className="min-w-0 flex-1 rounded-xl border border-border bg-background/40 p-4">
          <h3 className="mb-2 flex items-center gap-1.5 text-xs font-semibold uppercase tracking-wider text-primary">
            <FileText size={13} /> Observações Clínicas / Preferências
          </h3>
          <p className="text-sm italic text-muted">{client.notes || "Sem observações cadastradas para este cliente."}</p>
        </div>
      </section>

      <nav className="flex gap-6 border-b border-border" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "gallery"} onClick={() => setTab("gallery")} className={tabClass("gallery")}>
          <ImageIcon size={16} /> Galeria de Cortes ({photos.length})
        </button>
        <button type="button" role="tab" aria-selected={tab === "history"} onClick={() => setTab("history")} className={tabClass("history")}>
          <CalendarDays size={16} /> Histórico de Visitas ({visits.length})
        </button>
      </nav>

      {tab === "gallery" &&
        (photos.length === 0 ? (
          <button
            type="button"
            onClick={() => void attachFromEmptyGallery()}
            data-testid="empty-gallery"
            className="flex w-full flex-col items-center gap-3 rounded-2xl border-2 border-dashed border-border px-6 py-14 text-center transition-colors hover:border-primary/50"
          >
            <ImageIcon size={40} className="text-muted/60" />
            <p className="text-sm font-semibold text-white">Nenhuma foto de corte registrada.</p>
            <p className="max-w-md text-xs text-muted">
              Tire fotos do cabelo do cliente, baixe pelo WhatsApp e clique para anexá-la diretamente aqui.
            </p>
            <span className="mt-2 flex items-center gap-1.5 rounded-full bg-primary px-4 py-2 text-xs font-bold text-background">
              <Plus size={14} /> Selecionar Foto do Computador
            </span>
          </button>
        ) : (
          <div className="grid grid-cols-2 gap-4 sm:grid-cols-3 md:grid-cols-4" data-testid="gallery">
            {photos.map((photo) => (
              <GalleryTile key={photo.id} photo={photo} early={earlyTiles.get(photo.file_path)} onOpen={() => setViewedPhoto(photo)} />
            ))}
          </div>
        ))}

      {tab === "history" &&
        (visits.length === 0 ? (
          <div className="flex flex-col items-center gap-3 rounded-2xl border-2 border-dashed border-border py-14 text-muted">
            <CalendarDays size={40} className="opacity-60" />
            <p className="text-sm">Nenhuma visita registrada ainda.</p>
          </div>
        ) : (
          <div className="space-y-4">
            {visits.map((visit) => (
              <VisitPanel key={visit.id} visit={visit} onAttach={() => openPhotoModal(visit.id)} />
            ))}
          </div>
        ))}

      {viewedPhoto && <PhotoViewer photo={viewedPhoto} clientName={client.name} onClose={() => setViewedPhoto(null)} />}

      {photoModalOpen && (
        <PhotoUploadModal clientId={clientId} visitId={photoVisitId} onClose={() => setPhotoModalOpen(false)} onSuccess={() => void load()} />
      )}
    </div>
  );
}
