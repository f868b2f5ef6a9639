// The settings' content comes with its own work; until then its area stays empty.
export default function SettingsView() {
  return <div className="h-full" data-view="settings" />;
}
