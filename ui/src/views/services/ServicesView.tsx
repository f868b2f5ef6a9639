// The services' content comes with its own work; until then its area stays empty.
export default function ServicesView() {
  return <div className="h-full" data-view="services" />;
}
