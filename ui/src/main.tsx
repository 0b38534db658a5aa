import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./stile.css";
import App from "./cornice/App";
import { applicaAspetto, storeAspetto } from "./stato/aspetto";

// Before the first paint, so that a dark window never flashes light.
applicaAspetto(storeAspetto.getState().theme, storeAspetto.getState().fontScale);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
