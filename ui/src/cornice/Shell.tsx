import { useEffect, useRef } from "react";
import { Group, Panel, Separator, useDefaultLayout, usePanelRef } from "react-resizable-panels";
import { useShallow } from "zustand/react/shallow";
import { storeLayout } from "@/stato/layout";
import { storeProgetto } from "@/stato/progetto";
import { TooltipProvider } from "@/componenti/Tooltip";
import { ModuloAccesso } from "@/schermate/ModuloAccesso";
import { BarraLaterale } from "./BarraLaterale";
import { BarraSuperiore } from "./BarraSuperiore";
import { BarraContesto } from "./BarraContesto";
import { BarraSchede } from "./BarraSchede";
import { BarraStato } from "./BarraStato";
import { ConfineErrori } from "./ConfineErrori";
import { ContenitoreToast } from "./ContenitoreToast";
import { DialogoDiagnostica } from "./DialogoDiagnostica";
import { PaletteComandi } from "./PaletteComandi";
import { RouterSchermate } from "./RouterSchermate";
import { gestisciScorciatoia } from "./comandiUi";
import { DIALOGHI_CORNICE } from "./estensioni";

/** The sidebar's width when it first opens, in pixels. */
const LARGHEZZA_BARRA = 208;

export const TESTO_NESSUNA_SCHEDA = "No tab open. Use Ctrl+K to open a screen.";

function PannelloSchede() {
  const { scheda, closeTab } = storeLayout(
    useShallow((s) => ({ scheda: s.tabs.find((t) => t.id === s.activeTabId), closeTab: s.closeTab })),
  );
  return (
    <div role="tabpanel" className="min-h-0 flex-1 overflow-auto bg-zona-area">
      {scheda ? (
        // Keyed by the tab: each tab, and each new activation, gets a fresh boundary and a fresh screen.
        <ConfineErrori
          key={scheda.id}
          variante="contenuto"
          azioneExtra={{ etichetta: "Close tab", onClick: () => closeTab(scheda.id) }}
        >
          <RouterSchermate screenId={scheda.screenId} titolo={scheda.title} />
        </ConfineErrori>
      ) : (
        <div className="flex h-full items-center justify-center text-sm text-muted-foreground">{TESTO_NESSUNA_SCHEDA}</div>
      )}
    </div>
  );
}

function DialoghiEsterni() {
  const { importa, risincronizza } = storeLayout(
    useShallow((s) => ({ importa: s.importWizardOpen, risincronizza: s.resyncDialogOpen })),
  );
  const { importaPiano: Importa, risincronizzaPiano: Risincronizza, anteprimaWorkbook: Anteprima } = DIALOGHI_CORNICE;
  return (
    <>
      {importa && Importa && <Importa />}
      {risincronizza && Risincronizza && <Risincronizza />}
      {Anteprima && <Anteprima />}
    </>
  );
}

function Cornice() {
  const compressa = storeLayout((s) => s.sidebarCollapsed);
  const laterale = usePanelRef();
  // Only a drag of the separator is saved: collapsing through the button or Ctrl+B lives in the layout store.
  const { defaultLayout, onLayoutChanged } = useDefaultLayout({
    id: "app-shell",
    panelIds: ["sidebar", "workspace"],
    onlySaveAfterUserInteractions: true,
  });

  // The width the sidebar had before it was collapsed, to give back where the panels cannot.
  const larghezzaAperta = useRef(LARGHEZZA_BARRA);
  useEffect(() => {
    const p = laterale.current;
    if (!p) return;
    if (compressa) {
      if (!p.isCollapsed()) larghezzaAperta.current = p.getSize().inPixels;
      p.collapse();
    } else if (p.isCollapsed()) {
      p.expand();
      // Once the window has changed size, the collapsed width no longer matches the panels' own figure exactly and
      // their expand does nothing: the width is then given back directly.
      if (p.isCollapsed()) p.resize(larghezzaAperta.current);
    }
  }, [compressa, laterale]);

  return (
    <div className="h-screen overflow-hidden">
      <Group id="app-shell" orientation="horizontal" defaultLayout={defaultLayout} onLayoutChanged={onLayoutChanged}>
        <Panel
          id="sidebar"
          panelRef={laterale}
          collapsible
          collapsedSize={48}
          defaultSize={LARGHEZZA_BARRA}
          minSize={180}
          maxSize={420}
          groupResizeBehavior="preserve-pixel-size"
        >
          <BarraLaterale />
        </Panel>
        <Separator className="w-1 bg-zona-menu transition-colors hover:bg-ambra/60 data-[separator=active]:bg-ambra/60" />
        <Panel id="workspace" minSize={300}>
          <div className="flex h-full min-w-0 flex-col overflow-hidden">
            <BarraSuperiore />
            <BarraContesto />
            <BarraSchede />
            <PannelloSchede />
            <BarraStato />
          </div>
        </Panel>
      </Group>
      <PaletteComandi />
      <DialoghiEsterni />
      <DialogoDiagnostica />
      <ContenitoreToast />
    </div>
  );
}

/** The main window: the login page while a project is open and nobody is signed in, otherwise the frame. */
export function Shell() {
  const { percorso, projectName, attoreId } = storeProgetto(
    useShallow((s) => ({ percorso: s.percorso, projectName: s.projectName, attoreId: s.attoreId })),
  );

  useEffect(() => {
    // Only at start: a list emptied later stays empty.
    if (storeLayout.getState().tabs.length === 0) storeLayout.getState().openScreen("home", "Home");
  }, []);

  useEffect(() => {
    const tasto = (e: KeyboardEvent) => void gestisciScorciatoia(e);
    window.addEventListener("keydown", tasto);
    return () => window.removeEventListener("keydown", tasto);
  }, []);

  return (
    <TooltipProvider delayDuration={300}>
      {percorso && attoreId === null ? (
        <>
          <ModuloAccesso percorso={percorso} nomeProgetto={projectName} />
          <ContenitoreToast />
        </>
      ) : (
        <Cornice />
      )}
    </TooltipProvider>
  );
}
