import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./app/App";
import { ToastProvider } from "./common/toast/ToastProvider";
import "./theme/fonts.css";
import "./index.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ToastProvider>
      <App />
    </ToastProvider>
  </StrictMode>,
);
