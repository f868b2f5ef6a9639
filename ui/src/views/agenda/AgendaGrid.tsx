import { memo, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent as ReactMouseEvent } from "react";
import { X } from "lucide-react";
import type { Appointment, User } from "../../common/api";
import { formatMinutes } from "../../common/timeSlots";
import { todayLocal } from "./agendaDate";
import { freeRowFrom, rowAt, takenSlots, type BusyTimes } from "./freeSlots";
import {
  firstDrawnStart,
  gridMinWidth,
  initials,
  MIN_COLUMN_PX,
  openingScrollTop,
  placeBlock,
  ROW_HEIGHT_PX,
  rowLine,
  TIME_COLUMN_PX,
  type RowLine,
} from "./gridLayout";

/** Opens the booking form for this professional at this start time of the shown day. */
export type BookSlot = (userId: string, slot: string) => void;

interface AgendaGridProps {
  professionals: User[];
  slots: string[];
  opening: string;
  closing: string;
  /** The shown day. */
  date: string;
  /** The shown day's appointments by professional id. */
  dayAppointments: Map<string, Appointment[]>;
  /** Every loaded appointment as busy time, by professional id. */
  busyTimes: BusyTimes;
  onBookSlot: BookSlot;
  onFinish: (appointment: Appointment) => void;
  onCancel: (appointment: Appointment) => void;
}

// Stroke of each line kind: full hours strong and solid, half hours lighter, other quarters faint
// and dashed.
const LINE_STROKE: Record<RowLine, { stroke: string; dash?: string }> = {
  hour: { stroke: "rgba(255,255,255,0.2)" },
  half: { stroke: "rgba(255,255,255,0.1)" },
  quarter: { stroke: "rgba(255,255,255,0.06)", dash: "4 4" },
};

// Each row's label: full hours strong, half hours lighter, other quarters faint.
const LABEL_CLASS: Record<RowLine, string> = {
  hour: "text-xs font-bold fill-white",
  half: "text-[11px] font-semibold fill-white/70",
  quarter: "text-[10px] fill-muted/50",
};

// The row lines and hour labels depend only on the business hours: a day change leaves them alone.
// The lines are one drawing rather than an element per row: repainting blocks over dozens of
// full-width row elements made every day change several frames long.
const RowLines = memo(function RowLines({ slots }: { slots: string[] }) {
  const height = slots.length * ROW_HEIGHT_PX;
  return (
    <svg className="pointer-events-none absolute inset-0 h-full w-full" aria-hidden="true" data-testid="row-lines">
      {slots.map((label, i) => {
        const { stroke, dash } = LINE_STROKE[rowLine(label)];
        const y = i * ROW_HEIGHT_PX + 0.5;
        return <line key={label} x1="0" x2="100%" y1={y} y2={y} stroke={stroke} strokeDasharray={dash} data-row={label} />;
      })}
      {slots.length > 0 && <line x1="0" x2="100%" y1={height - 0.5} y2={height - 0.5} stroke={LINE_STROKE.hour.stroke} />}
    </svg>
  );
});

// Row 0's label sits just below the top edge; every other one is centred on its row's line, 12 px
// from the column's right edge. One drawing too: the engine kept the text of 44 positioned
// elements per visit of the agenda until the page was loaded again.
const TimeLabels = memo(function TimeLabels({ slots }: { slots: string[] }) {
  return (
    <svg className="pointer-events-none absolute inset-0 h-full w-full">
      {slots.map((label, i) => (
        <text
          key={label}
          data-slot={label}
          x="100%"
          dx={-12}
          y={i === 0 ? 2 : i * ROW_HEIGHT_PX}
          dominantBaseline={i === 0 ? "hanging" : "central"}
          textAnchor="end"
          className={LABEL_CLASS[rowLine(label)]}
        >
          {label}
        </text>
      ))}
    </svg>
  );
});

function AppointmentBlock({
  appointment,
  top,
  height,
  onFinish,
  onCancel,
}: {
  appointment: Appointment;
  top: number;
  height: number;
  onFinish: (appointment: Appointment) => void;
  onCancel: (appointment: Appointment) => void;
}) {
  const completed = appointment.status === "completed";
  const time = appointment.start_time.slice(appointment.start_time.indexOf(" ") + 1);
  const look = completed
    ? "border-green-500 bg-green-900/50 text-green-100"
    : "cursor-pointer border-primary bg-[#2a2519]/95 text-white hover:bg-[#383022] hover:shadow-gold-glow";
  return (
    <div
      role={completed ? undefined : "button"}
      tabIndex={completed ? undefined : 0}
      data-appointment={appointment.id}
      data-status={appointment.status}
      onClick={completed ? undefined : () => onFinish(appointment)}
      onKeyDown={
        completed
          ? undefined
          : (event) => {
              if (event.key === "Enter") onFinish(appointment);
            }
      }
      className={`group absolute inset-x-1 z-[1] overflow-hidden rounded-lg border-l-4 px-2.5 py-1.5 text-left ${look}`}
      style={{ top, height }}
    >
      <div className="flex items-center gap-1.5 pr-5">
        <span className="truncate text-xs font-bold" title={appointment.client_name}>
          {appointment.client_name}
        </span>
        {completed && (
          <span className="shrink-0 rounded bg-green-500/30 px-1 text-[10px] font-bold text-green-300">✓</span>
        )}
      </div>
      <p className={`truncate text-[11px] ${completed ? "text-green-200/80" : "text-primary-light/90"}`}>
        {appointment.service_name}
      </p>
      <p className="truncate text-[10px] text-muted">
        {time} ({appointment.duration} min)
      </p>
      {appointment.notes && (
        <p className="truncate text-[10px] italic text-muted/80" title={appointment.notes}>
          {appointment.notes}
        </p>
      )}
      {!completed && (
        <button
          type="button"
          title="Cancelar agendamento"
          aria-label="Cancelar agendamento"
          onClick={(event) => {
            event.stopPropagation();
            onCancel(appointment);
          }}
          onKeyDown={(event) => event.stopPropagation()}
          className="absolute right-1 top-1 rounded-md p-0.5 text-red-300 opacity-0 transition-opacity hover:bg-red-500/20 focus:opacity-100 group-hover:opacity-100"
        >
          <X size={14} />
        </button>
      )}
    </div>
  );
}

interface ColumnProps {
  professional: User;
  slots: string[];
  opening: string;
  closing: string;
  date: string;
  appointments: Appointment[] | undefined;
  busyTimes: BusyTimes;
  onBook: BookSlot;
  onFinish: (appointment: Appointment) => void;
  onCancel: (appointment: Appointment) => void;
}

/** The row of a column under the pointer, or null over a block or outside the rows. */
function rowUnder(event: ReactMouseEvent<HTMLElement>, rowCount: number): number | null {
  if (event.target instanceof Element && event.target.closest("[data-appointment]")) return null;
  return rowAt(event.clientY - event.currentTarget.getBoundingClientRect().top, rowCount);
}

/** The first row of a column that shows whole below the grid's head row, which stays over it. */
function firstRowInView(column: HTMLElement, rowCount: number): number {
  const head = column.parentElement?.previousElementSibling;
  const hidden = head ? head.getBoundingClientRect().bottom - column.getBoundingClientRect().top : 0;
  return Math.min(rowCount - 1, Math.max(0, Math.ceil(hidden / ROW_HEIGHT_PX)));
}

/**
 * One professional's day: its blocks, and its free quarter hours to book. A free row is marked
 * under the pointer and booked by a click. The column takes the keyboard's focus as a whole (one
 * stop, not one per row): the arrows then move a mark through its free rows and Return books the
 * marked one. No element per row: a busy day's grid would hold hundreds, each laid out again with
 * every change of the day.
 */
const ProfessionalColumn = memo(function ProfessionalColumn(props: ColumnProps) {
  const { professional, slots, opening, closing, date, appointments, busyTimes, onBook, onFinish, onCancel } = props;
  const [pointed, setPointed] = useState<number | null>(null);
  const [cursor, setCursor] = useState<number | null>(null);
  const pressing = useRef(false);
  const mark = useRef<HTMLDivElement>(null);
  // Worked out when the pointer or the keyboard first needs it, not with every change of the day.
  const takenRows = useMemo(() => {
    let taken: Set<string> | null = null;
    return () => (taken ??= takenSlots(slots, date, busyTimes.of(professional.id)));
  }, [slots, date, busyTimes, professional.id]);
  const free = (row: number | null): row is number => row !== null && !takenRows().has(slots[row]);

  useLayoutEffect(() => {
    if (cursor !== null) mark.current?.scrollIntoView({ block: "nearest", inline: "nearest" });
  }, [cursor]);

  function moveCursor(event: KeyboardEvent<HTMLDivElement>) {
    if (event.target !== event.currentTarget) return;
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (step !== 0) {
      event.preventDefault();
      const next = cursor === null ? null : freeRowFrom(slots, takenRows(), cursor + step, step);
      if (next !== null) setCursor(next);
    } else if ((event.key === "Enter" || event.key === " ") && free(cursor)) {
      event.preventDefault();
      onBook(professional.id, slots[cursor]);
    }
  }

  const marked = free(cursor) ? cursor : free(pointed) ? pointed : null;
  return (
    <div
      className="relative border-l border-border focus:outline-none focus-visible:ring-1 focus-visible:ring-inset focus-visible:ring-primary/30"
      data-column={professional.id}
      tabIndex={0}
      aria-label={free(cursor) ? `Agendar às ${slots[cursor]} com ${professional.name}` : `Horários de ${professional.name}`}
      onMouseMove={(event) => setPointed(rowUnder(event, slots.length))}
      onMouseLeave={() => setPointed(null)}
      onMouseDown={() => (pressing.current = true)}
      onClick={(event) => {
        const row = rowUnder(event, slots.length);
        if (free(row)) onBook(professional.id, slots[row]);
      }}
      onFocus={(event) => {
        // Only a focus from the keyboard shows the mark: a click books where it lands.
        const byPointer = pressing.current;
        pressing.current = false;
        if (event.target !== event.currentTarget || byPointer) return;
        setCursor(freeRowFrom(slots, takenRows(), firstRowInView(event.currentTarget, slots.length), 1));
      }}
      onBlur={(event) => {
        if (event.target === event.currentTarget) setCursor(null);
      }}
      onKeyDown={moveCursor}
    >
      {(appointments ?? []).map((appointment) => {
        const place = placeBlock(appointment.start_time, appointment.duration, opening, closing);
        if (!place) return null;
        return (
          <AppointmentBlock
            key={appointment.id}
            appointment={appointment}
            top={place.top}
            height={place.height}
            onFinish={onFinish}
            onCancel={onCancel}
          />
        );
      })}
      {marked !== null && (
        <div
          ref={mark}
          className={marked === cursor ? "free-slot free-slot-cursor" : "free-slot"}
          data-free-slot={slots[marked]}
          aria-hidden="true"
          style={{ top: marked * ROW_HEIGHT_PX, height: ROW_HEIGHT_PX }}
        />
      )}
    </div>
  );
});

// Opening on today, the grid starts scrolled to where the day is being worked (only about two
// hours fit on a laptop's screen); later changes of the day leave the scroll alone.
function useOpeningScroll({
  date,
  dayAppointments,
  professionals,
  opening,
  closing,
}: Pick<AgendaGridProps, "date" | "dayAppointments" | "professionals" | "opening" | "closing">) {
  const scroller = useRef<HTMLDivElement>(null);
  const placed = useRef(false);
  useLayoutEffect(() => {
    if (placed.current || !scroller.current) return;
    placed.current = true;
    const now = new Date();
    if (date !== todayLocal(now)) return;
    const first = firstDrawnStart(dayAppointments, professionals, opening, closing);
    scroller.current.scrollTop = openingScrollTop(formatMinutes(now.getHours() * 60 + now.getMinutes()), first, opening);
  }, [date, dayAppointments, professionals, opening, closing]);
  return scroller;
}

/**
 * The day: a time column and one column per professional, blocks placed by their start and
 * duration. The box is as wide as its columns; the head row stays while the grid scrolls down and
 * the time column while it scrolls sideways.
 */
export default function AgendaGrid(props: AgendaGridProps) {
  const { professionals, slots, opening, closing, date, dayAppointments, busyTimes, onBookSlot, onFinish, onCancel } = props;
  const columns = `${TIME_COLUMN_PX}px repeat(${professionals.length}, minmax(${MIN_COLUMN_PX}px, 1fr))`;
  const bodyHeight = slots.length * ROW_HEIGHT_PX;
  const scroller = useOpeningScroll(props);

  return (
    <div ref={scroller} className="relative flex-1 overflow-auto rounded-2xl border border-border bg-card/40" data-testid="agenda-grid">
      <div style={{ minWidth: gridMinWidth(professionals.length) }}>
        <div
          className="sticky top-0 z-20 grid border-b border-border bg-card"
          style={{ gridTemplateColumns: columns }}
        >
          <div className="sticky left-0 z-[1] flex items-center justify-center border-r border-border bg-card py-3 text-xs font-semibold uppercase tracking-wider text-muted">
            Horários
          </div>
          {professionals.map((professional) => (
            <div
              key={professional.id}
              className="flex items-center gap-3 border-l border-border px-4 py-3"
              data-professional={professional.id}
            >
              <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-primary to-primary-dark text-xs font-bold text-background">
                {initials(professional.name)}
              </div>
              <div className="min-w-0">
                <p className="truncate text-sm font-semibold text-white" title={professional.name}>
                  {professional.name}
                </p>
                <p className="text-[11px] text-muted">{professional.role === "admin" ? "Administrador" : "Barbeiro"}</p>
              </div>
            </div>
          ))}
        </div>

        <div className="relative grid" style={{ gridTemplateColumns: columns, height: bodyHeight }}>
          <RowLines slots={slots} />
          {/* Opaque, so the columns pass under it; it draws its own row lines for that reason. */}
          <div className="sticky left-0 z-[2] border-r border-border bg-card" data-testid="time-column">
            <RowLines slots={slots} />
            <TimeLabels slots={slots} />
          </div>
          {professionals.map((professional) => (
            <ProfessionalColumn
              key={professional.id}
              professional={professional}
              slots={slots}
              opening={opening}
              closing={closing}
              date={date}
              appointments={dayAppointments.get(professional.id)}
              busyTimes={busyTimes}
              onBook={onBookSlot}
              onFinish={onFinish}
              onCancel={onCancel}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
