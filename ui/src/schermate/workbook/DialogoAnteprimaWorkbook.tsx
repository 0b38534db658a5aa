import { Dialog } from "radix-ui";
import { Download, TriangleAlert } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { stileCampo, stileCellaTabella, stileIntestazioneTabella } from "@/componenti/stili";
import { TestataDialogo } from "@/componenti/TestataDialogo";
import { confermaImportWorkbook } from "./azioni";
import { esportaLogImport } from "./logImport";
import { storeAnteprimaWorkbook, type FiltroGravita } from "./storeAnteprimaWorkbook";
import { ETICHETTE_GRAVITA, type AvvisoWorkbook, type DatiWorkbookCompleti, type Gravita } from "./tipi";

const GRAVITA: Gravita[] = ["critico", "avviso", "info"];

const FILTRI: { valore: FiltroGravita; etichetta: string }[] = [
  { valore: "tutti", etichetta: "All" },
  { valore: "critico", etichetta: "Critical" },
  { valore: "avviso", etichetta: "Warnings" },
  { valore: "info", etichetta: "Information" },
];

const COLORE_GRAVITA: Record<Gravita, string> = {
  critico: "text-semaforo-rosso font-semibold",
  avviso: "text-semaforo-giallo font-medium",
  info: "text-muted-foreground",
};

function nomeFile(percorso: string): string {
  return percorso.slice(Math.max(percorso.lastIndexOf("\\"), percorso.lastIndexOf("/")) + 1);
}

export function testoSchema(d: DatiWorkbookCompleti): string {
  const v = d.meta?.schemaVersion;
  return v ? `schema ${v}` : "manual template";
}

export function importabile(avvisi: readonly AvvisoWorkbook[]): boolean {
  return !avvisi.some((a) => a.gravita === "critico");
}

function Riga({ etichetta, valore }: { etichetta: string; valore: string | number }) {
  return (
    <div className="flex justify-between gap-2 py-0.5">
      <span className="text-muted-foreground">{etichetta}</span>
      <span className="font-medium tabular-nums">{valore}</span>
    </div>
  );
}

/** The preview of a workbook before its import: what was read, and every finding of the core and of the engine. */
export function DialogoAnteprimaWorkbook() {
  const { aperto, origine, dati, filtro, chiudi, impostaFiltro } = storeAnteprimaWorkbook(
    useShallow((s) => ({
      aperto: s.aperto,
      origine: s.origine,
      dati: s.dati,
      filtro: s.filtro,
      chiudi: s.chiudi,
      impostaFiltro: s.impostaFiltro,
    })),
  );
  const avvisi = dati?.avvisi ?? [];
  const visibili = filtro === "tutti" ? avvisi : avvisi.filter((a) => a.gravita === filtro);
  const conteggio = (g: Gravita) => avvisi.filter((a) => a.gravita === g).length;
  const critici = conteggio("critico") > 0;

  return (
    <Dialog.Root open={aperto && dati !== null} onOpenChange={(a) => !a && chiudi()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          data-testid="anteprima-workbook"
          className="fixed top-1/2 left-1/2 z-50 flex h-[85vh] w-[min(1100px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <TestataDialogo titolo="Import result" />

          {dati && (
            <div className="flex min-h-0 flex-1">
              <aside className="flex w-[260px] shrink-0 flex-col gap-3 overflow-y-auto border-r p-4 text-sm">
                <div className="truncate" title={origine ?? ""}>
                  <span className="text-muted-foreground">File: </span>
                  <span className="font-medium">{origine ? nomeFile(origine) : ""}</span>
                </div>
                <div>
                  <Riga etichetta="WBS activities" valore={dati.attivita.length} />
                  <Riga etichetta="Risks" valore={dati.rischi.length} />
                  <Riga etichetta="Checkpoint" valore={dati.checkpoint.length} />
                  <Riga etichetta="Schema" valore={testoSchema(dati)} />
                </div>
                <div>
                  <h3 className="mb-1 text-xs font-semibold uppercase tracking-wider text-muted-foreground">Warnings</h3>
                  {GRAVITA.map((g) => (
                    <div key={g} className="py-0.5" data-testid={`conteggio-${g}`}>
                      {ETICHETTE_GRAVITA[g]}: <strong>{conteggio(g)}</strong>
                    </div>
                  ))}
                </div>
                {critici && (
                  <div
                    role="alert"
                    className="flex gap-2 rounded-md border border-semaforo-rosso/40 bg-semaforo-rosso/10 p-2 text-semaforo-rosso"
                  >
                    <TriangleAlert className="mt-0.5 size-4 shrink-0" />
                    <span>There are critical warnings: fix the workbook before importing it.</span>
                  </div>
                )}
              </aside>

              <section className="flex min-w-0 flex-1 flex-col gap-3 p-4">
                <label className="flex items-center gap-2 text-sm">
                  <span className="text-muted-foreground">Severity</span>
                  <select
                    aria-label="Severity"
                    value={filtro}
                    onChange={(e) => impostaFiltro(e.target.value as FiltroGravita)}
                    className={unisciClassi(stileCampo, "w-44")}
                  >
                    {FILTRI.map((f) => (
                      <option key={f.valore} value={f.valore}>
                        {f.etichetta}
                      </option>
                    ))}
                  </select>
                </label>
                <div className="min-h-0 flex-1 overflow-auto rounded-md border">
                  {visibili.length === 0 ? (
                    <p className="p-6 text-center text-sm text-muted-foreground">No warnings in this category.</p>
                  ) : (
                    <table className="w-full border-collapse text-sm" data-testid="tabella-avvisi">
                      <thead>
                        <tr>
                          {["Severity", "Sheet", "Cell", "Code", "Message", "Suggestion"].map((t) => (
                            <th key={t} className={stileIntestazioneTabella}>
                              {t}
                            </th>
                          ))}
                        </tr>
                      </thead>
                      <tbody>
                        {visibili.map((a, i) => (
                          <tr key={i} className="hover:bg-accent/40">
                            <td className={`${stileCellaTabella} ${COLORE_GRAVITA[a.gravita]}`}>{ETICHETTE_GRAVITA[a.gravita]}</td>
                            <td className={`${stileCellaTabella} whitespace-nowrap`}>{a.foglio}</td>
                            <td className={stileCellaTabella}>{a.cella}</td>
                            <td className={`${stileCellaTabella} font-mono text-xs`}>{a.codice}</td>
                            <td className={stileCellaTabella}>{a.messaggio}</td>
                            <td className={`${stileCellaTabella} text-muted-foreground`}>{a.suggerimento}</td>
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  )}
                </div>
              </section>
            </div>
          )}

          <div className="flex items-center justify-between gap-2 border-t px-4 py-3">
            <Button variant="outline" disabled={avvisi.length === 0} onClick={() => void esportaLogImport(avvisi)}>
              <Download />
              Export log (CSV)
            </Button>
            <div className="flex gap-2">
              <Button variant="outline" onClick={chiudi}>
                Cancel
              </Button>
              <Button disabled={!dati || !importabile(avvisi)} onClick={() => void confermaImportWorkbook()}>
                Import anyway
              </Button>
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
