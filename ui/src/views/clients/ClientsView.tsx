import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ChevronRight, Plus, Search, Users } from "lucide-react";
import { formatDateBR } from "../../common/dates";
import { createClient, type Client } from "../../common/api";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import { GoldButton } from "../../common/GoldButton";
import NewClientModal from "./NewClientModal";
import {
  CARD_HEIGHT,
  createClientArgs,
  EMPTY_NEW_CLIENT,
  filterClients,
  GRID_GAP,
  gridColumns,
  rowWindow,
  WINDOWING_FROM,
  type NewClientValues,
} from "./search";

export interface ClientsViewProps {
  clients: Client[];
  onSelectClient: (clientId: string) => void;
  onRefreshClients: () => void;
  showNewClientModalDirectly: boolean;
  onCloseNewClientModalDirectly: () => void;
}

const ClientCard = memo(function ClientCard({ client, onSelect }: { client: Client; onSelect: (id: string) => void }) {
  return (
    <button
      type="button"
      onClick={() => onSelect(client.id)}
      style={{ height: CARD_HEIGHT }}
      className="glass-panel glass-card-hover flex flex-col rounded-2xl p-5 text-left"
      data-testid="client-card"
    >
      <h3 className="w-full truncate text-base font-bold text-white">{client.name}</h3>
      <p className="mt-1 w-full truncate text-sm text-muted">{client.phone}</p>
      {client.notes && <p className="mt-2 line-clamp-2 w-full text-xs italic text-muted/80">"{client.notes}"</p>}
      <div className="mt-auto flex w-full items-center justify-between border-t border-border pt-3 text-xs">
        <span className="text-muted">Registrado em: {formatDateBR(client.created_at)}</span>
        <span className="flex items-center gap-0.5 font-semibold text-primary">
          Ver Perfil <ChevronRight size={14} />
        </span>
      </div>
    </button>
  );
});

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const update = () => setWidth(window.innerWidth);
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return width;
}

/**
 * The cards in a grid. A long list draws only the rows in and near the viewport, inside a box of
 * the full grid's height, so the scroll bar and the order stay those of the whole grid.
 */
function ClientGrid({ clients, scroller, onSelect }: { clients: readonly Client[]; scroller: HTMLElement | null; onSelect: (id: string) => void }) {
  const columns = gridColumns(useWindowWidth());
  const gridRef = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState({ scrollTop: 0, height: 0, gridTop: 0 });
  const windowed = clients.length > WINDOWING_FROM;

  useLayoutEffect(() => {
    if (!windowed || !scroller) return;
    const measure = () =>
      setViewport({ scrollTop: scroller.scrollTop, height: scroller.clientHeight, gridTop: gridRef.current?.offsetTop ?? 0 });
    measure();
    scroller.addEventListener("scroll", measure, { passive: true });
    window.addEventListener("resize", measure);
    return () => {
      scroller.removeEventListener("scroll", measure);
      window.removeEventListener("resize", measure);
    };
  }, [windowed, scroller]);

  const gridStyle = { gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, gap: GRID_GAP };
  if (!windowed) {
    return (
      <div ref={gridRef} className="grid" style={gridStyle}>
        {clients.map((c) => (
          <ClientCard key={c.id} client={c} onSelect={onSelect} />
        ))}
      </div>
    );
  }
  const rows = rowWindow(clients.length, columns, viewport.scrollTop, viewport.height, viewport.gridTop);
  const shown = clients.slice(rows.firstRow * columns, rows.endRow * columns);
  return (
    <div ref={gridRef} className="relative" style={{ height: rows.totalHeight }}>
      <div className="absolute inset-x-0 grid" style={{ ...gridStyle, top: rows.firstRow * (CARD_HEIGHT + GRID_GAP) }}>
        {shown.map((c) => (
          <ClientCard key={c.id} client={c} onSelect={onSelect} />
        ))}
      </div>
    </div>
  );
}

/** The searchable card grid of the shop's clients and the registration form. */
export default function ClientsView(props: ClientsViewProps) {
  const { clients, onSelectClient, onRefreshClients, showNewClientModalDirectly, onCloseNewClientModalDirectly } = props;
  const toast = useToast();
  const [search, setSearch] = useState("");
  const [formOpenedHere, setFormOpenedHere] = useState(false);
  const [values, setValues] = useState<NewClientValues>(EMPTY_NEW_CLIENT);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const registering = useFormSubmit("Erro ao cadastrar cliente.");

  // The form shows while the dashboard's shortcut asks for it or the header's button opened it;
  // closing it ends both.
  const formShown = formOpenedHere || showNewClientModalDirectly;

  const shown = useMemo(() => filterClients(clients, search), [clients, search]);

  const closeForm = useCallback(() => {
    setFormOpenedHere(false);
    onCloseNewClientModalDirectly();
  }, [onCloseNewClientModalDirectly]);

  function register() {
    if (values.name === "" || values.phone === "") {
      toast.error("Nome e Telefone são obrigatórios.");
      return;
    }
    void registering.submit(
      () => createClient(createClientArgs(values)),
      (created) => {
        setValues(EMPTY_NEW_CLIENT);
        closeForm();
        toast.success("Cliente cadastrado com sucesso!");
        onRefreshClients();
        onSelectClient(created.id);
      },
    );
  }

  return (
    <div ref={setScroller} className="relative h-full space-y-6 overflow-y-auto p-6 animate-fade-in" data-view="clients">
      <header className="flex flex-wrap items-end justify-between gap-4 border-b border-border pb-5">
        <div>
          <h1 className="text-2xl font-bold text-white">Clientes &amp; Histórico</h1>
          <p className="mt-1 text-sm text-muted">Acesse a galeria estilo Instagram e registre novos atendimentos.</p>
        </div>
        <GoldButton
          type="button"
          onClick={() => setFormOpenedHere(true)}
          glow
          className="flex items-center gap-2 px-4 py-2.5"
        >
          <Plus size={16} /> Novo Cliente
        </GoldButton>
      </header>

      <div className="relative">
        <Search size={16} className="pointer-events-none absolute left-4 top-1/2 -translate-y-1/2 text-muted" />
        <input
          type="text"
          aria-label="Buscar cliente"
          value={search}
          placeholder="Buscar por Nome ou Telefone..."
          onChange={(e) => setSearch(e.target.value)}
          className="w-full rounded-xl border border-border bg-card/60 py-3 pl-11 pr-4 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary"
        />
      </div>

      {shown.length === 0 ? (
        <div className="flex flex-col items-center justify-center gap-3 rounded-2xl border-2 border-dashed border-border py-16 text-muted">
          <Users size={36} className="opacity-60" />
          <p className="text-sm">Nenhum cliente cadastrado.</p>
        </div>
      ) : (
        <ClientGrid clients={shown} scroller={scroller} onSelect={onSelectClient} />
      )}

      {formShown && (
        <NewClientModal values={values} busy={registering.busy} onChange={setValues} onSubmit={register} onClose={closeForm} />
      )}
    </div>
  );
}
