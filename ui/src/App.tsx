import { useEffect, useState } from "react";
import { invoke } from "./bridge/core";

// Temporary root: proves the frame and the bridge until the real root lands.
export default function App() {
  const [profiles, setProfiles] = useState<number | null>(null);
  useEffect(() => {
    invoke<unknown[]>("get_users").then((users) => setProfiles(users.length), console.error);
  }, []);
  return (
    <div className="flex h-full items-center justify-center text-primary">
      <span id="frame-status">Quirovana — {profiles === null ? "…" : `${profiles} perfis`}</span>
    </div>
  );
}
