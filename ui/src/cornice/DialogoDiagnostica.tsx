import { useEffect, useState } from "react";
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { comandoGrezzo, invocaComando } from "@/ponte/comandi";
import { storeLayout } from "@/stato/layout";
import { usaPercorso } from "@/ponte/hooks";

export interface CifreDiagnostica {
  versione: string;
  task: number;
  nodiWbs: number;
  snapshot: number;
}

/** Reads the figures: the version always (a failure gives "—"), the three counts only with a project. */
export async function leggiCifre(percorso: string | null): Promise<CifreDiagnostica> {
  const versione = await comandoGrezzo<string>("versione_app").then(
    (v) => String(v),
    () => "—",
  );
  if (!percorso) return { versione, task: 0, nodiWbs: 0, snapshot: 0 };
  const [dashboard, wbs, snapshot] = await Promise.all([
    invocaComando<{ taskTotali: number }>(percorso, "dashboard"),
    invocaComando<unknown[]>(percorso, "wbs_elenco"),
    invocaComando<unknown[]>(percorso, "snapshot_elenco"),
  ]);
  return { versione, task: dashboard.taskTotali, nodiWbs: wbs.length, snapshot: snapshot.length };
}

/** The application's version and the open project's size. */
export function DialogoDiagnostica() {
  const aperto = storeLayout((s) => s.diagnosticsDialogOpen);
  const chiudi = storeLayout((s) => s.setDiagnosticsDialogOpen);
  const percorso = usaPercorso();
  const [cifre, setCifre] = useState<{ per: string | null; c: CifreDiagnostica } | null>(null);

  useEffect(() => {
    if (!aperto) return;
    let attuale = true;
    // A failure of the project commands leaves the figures as they were, without a notice.
    leggiCifre(percorso).then(
      (c) => attuale && setCifre({ per: percorso, c }),
      () => {},
    );
    return () => {
      attuale = false;
    };
  }, [aperto, percorso]);

  return (
    <Dialog.Root open={aperto} onOpenChange={chiudi}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-1/2 left-1/2 z-50 w-[min(420px,95vw)] -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <div className="flex items-center justify-between border-b bg-zona-contesto px-4 py-2">
            <Dialog.Title className="text-sm font-semibold">Diagnostics</Dialog.Title>
            <Dialog.Close
              aria-label="Close"
              className="inline-flex size-7 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring"
            >
              <X className="size-4" />
            </Dialog.Close>
          </div>
          <div className="p-4 text-sm">
            {/* Figures of another project are not shown while the open one's load. */}
            {cifre === null || cifre.per !== percorso ? (
              <p className="text-muted-foreground">Loading…</p>
            ) : (
              <dl className="grid grid-cols-[1fr_auto] gap-x-6 gap-y-1.5 text-xs">
                <dt>App version</dt>
                <dd className="text-right tabular-num">{cifre.c.versione}</dd>
                {cifre.per ? (
                  <>
                    <dt>Tasks</dt>
                    <dd className="text-right tabular-num">{cifre.c.task}</dd>
                    <dt>WBS nodes</dt>
                    <dd className="text-right tabular-num">{cifre.c.nodiWbs}</dd>
                    <dt>Status snapshots</dt>
                    <dd className="text-right tabular-num">{cifre.c.snapshot}</dd>
                  </>
                ) : (
                  <dd className="col-span-2 mt-1 text-muted-foreground">Open a project to see its size.</dd>
                )}
              </dl>
            )}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
