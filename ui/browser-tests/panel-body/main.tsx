// The panel window's page with the full panel body mounted in its slot.
import "./installShell";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { useAppearance } from "../../src/hooks/useAppearance";
import { PanelApp } from "../../src/panel/PanelApp";
import { PanelProviders } from "../../src/panel/PanelProviders";
import "../../src/styles/index.css";

function Root() {
  useAppearance();
  return <PanelApp Body={PanelProviders} />;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
