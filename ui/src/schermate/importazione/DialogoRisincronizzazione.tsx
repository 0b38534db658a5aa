import { useState } from "react";
import { Dialog } from "radix-ui";
import { Loader2 } from "lucide-react";
import { Button } from "@/componenti";
import { usaPercorso } from "@/ponte/hooks";
import { storeLayout } from "@/stato/layout";
import { TestataDialogo } from "@/componenti/TestataDialogo";
import { risincronizzaPiano, scegliFileRisincronizzazione, type RispostaRisincronizzazione } from "./pianoImport";

/** Re-synchronises the open project with a newer export of its plan and tells what changed. */
export function DialogoRisincronizzazione() {
  const chiudiFlag = storeLayout((s) => s.setResyncDialogOpen);
  const percorso = usaPercorso();
  const [file, setFile] = useState<string | null>(null);
  const [risposta, setRisposta] = useState<RispostaRisincronizzazione | null>(null);
  const [caricando, setCaricando] = useState(false);

  const chiudi = () => {
    setFile(null);
    setRisposta(null);
    chiudiFlag(false);
  };

  const scegli = async () => {
    if (!percorso) return;
    const scelto = await scegliFileRisincronizzazione().catch(() => null);
    if (scelto === null) return;
    setFile(scelto);
    setCaricando(true);
    const r = await risincronizzaPiano(percorso, scelto, null);
    setRisposta(r);
    setCaricando(false);
  };

  let corpo;
  if (!percorso) {
    corpo = <p>Open a project before re-syncing it.</p>;
  } else if (caricando) {
    corpo = (
      <p role="status" className="inline-flex items-center gap-2 text-muted-foreground">
        <Loader2 className="size-4 animate-spin" aria-hidden />
        Comparing with the open project…
      </p>
    );
  } else if (risposta) {
    corpo = (
      <div className="flex flex-col gap-3">
        <dl className="grid grid-cols-[max-content_1fr] gap-x-6 gap-y-1.5">
          <dt className="text-muted-foreground">Added tasks</dt>
          <dd className="tabular-num">{risposta.added.length}</dd>
          <dt className="text-muted-foreground">Removed tasks</dt>
          <dd className="tabular-num">{risposta.removed.length}</dd>
          <dt className="text-muted-foreground">Moved tasks</dt>
          <dd className="tabular-num">{risposta.moved.length}</dd>
        </dl>
        {risposta.baselineChangedLocked && (
          <p className="text-semaforo-rosso">
            The locked baseline's cost differs from the new export on at least one task — check Baseline & change
            request.
          </p>
        )}
        {risposta.warnings.length > 0 && (
          <p className="text-muted-foreground">{risposta.warnings.length} warnings from the file.</p>
        )}
      </div>
    );
  } else if (file === null) {
    corpo = (
      <div className="flex flex-col gap-3">
        <p>
          Choose a new export of the same plan. Only read-only fields (dates, float, critical path) and progress read
          from the file are updated; progress entered in the app is never overwritten.
        </p>
        <div>
          <Button onClick={() => void scegli()}>Choose updated file…</Button>
        </div>
      </div>
    );
  } else {
    corpo = null;
  }

  return (
    <Dialog.Root open onOpenChange={(aperto) => !aperto && chiudi()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          data-testid="dialogo-risincronizzazione"
          className="fixed top-1/2 left-1/2 z-50 w-[min(520px,95vw)] -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <TestataDialogo titolo="Re-sync plan" />
          <div className="min-h-[120px] p-4 text-sm">{corpo}</div>
          <div className="flex justify-end border-t px-4 py-2">
            <Button variant="outline" onClick={chiudi}>
              {risposta ? "Close" : "Cancel"}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
