// The planning export dialog that the Gantt opens with its rows, calendar and assignments.
import { useEffect, useRef, useState } from "react";
import { Dialog } from "radix-ui";
import { Button, MessaggioSchermata } from "@/componenti";
import { comandoGrezzo } from "@/ponte/comandi";
import { ESPORTAZIONE_PIANIFICAZIONE, type ProprietaEsportazionePianificazione } from "@/schermate/pianificazione/esportazionePianificazione";
import { FrameReport, esportaHtml, stampa } from "./FrameReport";
import { exportPlanning } from "./planning";

export function DialogoPlanning(p: ProprietaEsportazionePianificazione) {
  const [versione, setVersione] = useState<string | null>(null);
  const [html, setHtml] = useState<string | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  useEffect(() => {
    comandoGrezzo<string>("versione_app")
      .then((v) => setVersione(String(v)))
      .catch(() => setVersione("—"));
  }, []);
  const { righe, calendario, assegnazioni, nomeProgetto, baseline, perimetro, autore } = p;
  useEffect(() => {
    if (versione === null) return;
    let valido = true;
    setHtml(null);
    void exportPlanning({ righe, calendario, assegnazioni, nomeProgetto, baseline, perimetro, autore }, versione).then((h) => valido && setHtml(h));
    return () => {
      valido = false;
    };
  }, [righe, calendario, assegnazioni, nomeProgetto, baseline, perimetro, autore, versione]);
  return (
    <Dialog.Root open onOpenChange={(a) => !a && p.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content className="fixed inset-4 z-50 flex flex-col gap-2 rounded-lg border border-border-strong bg-card p-3 text-card-foreground shadow-lg">
          <div className="flex items-center gap-2">
            <Dialog.Title className="flex-1 text-sm font-semibold">Planning export — Gantt, task list and assignments</Dialog.Title>
            <Dialog.Description className="sr-only">Planning export</Dialog.Description>
            <Button type="button" size="sm" disabled={!html} onClick={() => html && void esportaHtml("Export planning", "planning.html", html)}>
              Export HTML
            </Button>
            <Button type="button" size="sm" variant="outline" disabled={!html} onClick={() => stampa(frame.current)}>
              Print / Export PDF
            </Button>
            <Button type="button" size="sm" variant="ghost" onClick={p.onClose}>
              Close
            </Button>
          </div>
          <div className="min-h-0 flex-1">{html ? <FrameReport ref={frame} titolo="Planning preview" html={html} /> : <MessaggioSchermata messaggio="Generating…" />}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

// The Gantt finds its export dialog here.
ESPORTAZIONE_PIANIFICAZIONE.dialogo = DialogoPlanning;
