import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./app/App";
import { getUsers } from "./common/api";
import { ToastProvider } from "./common/toast/ToastProvider";
import { installPageBackground } from "./app/pageBackground";
import "./theme/fonts.css";
import "./index.css";

// The login grid's profiles are asked for at once, while the first screen is drawn, rather than
// once it has been. A failure is the grid's to show.
const firstUsers = getUsers();
firstUsers.catch(() => {});

installPageBackground();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ToastProvider>
      <App firstUsers={firstUsers} />
    </ToastProvider>
  </StrictMode>,
);
