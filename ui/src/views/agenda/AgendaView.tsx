// The agenda's content comes with its own work; until then its area stays empty.
export default function AgendaView() {
  return <div className="h-full" data-view="agenda" />;
}
