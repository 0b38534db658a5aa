import { Fragment, useState, type ReactNode } from "react";
import { Dialog } from "radix-ui";
import { Loader2 } from "lucide-react";
import { Button, unisciClassi } from "@/componenti";
import { stileCampo } from "@/componenti/stili";
import { CampoData, CampoNumero } from "@/formati";
import { formatoEuro } from "@/formati/numeri";
import { storeLayout } from "@/stato/layout";
import { TestataDialogo } from "@/componenti/TestataDialogo";
import {
  anteprimaPiano,
  cifreBac,
  dimensioneKb,
  ispezionaFilePiano,
  motivoPercentuali,
  opzioniCommit,
  PASSI_IMPORTAZIONE,
  salvaPianoImportato,
  scegliFilePiano,
  statoInizialeProcedura,
  type StatoProcedura,
  type TipoBaseline,
} from "./pianoImport";

function Elenco({ righe }: { righe: [string, ReactNode][] }) {
  return (
    <dl className="grid grid-cols-[max-content_1fr] gap-x-6 gap-y-1.5 text-sm">
      {righe.map(([etichetta, valore]) => (
        <Fragment key={etichetta}>
          <dt className="text-muted-foreground">{etichetta}</dt>
          <dd className="tabular-num">{valore}</dd>
        </Fragment>
      ))}
    </dl>
  );
}

/** A running call: the dialog stays alive and says so, however long the core takes. */
function InCorso({ testo }: { testo: string }) {
  return (
    <div role="status" className="flex flex-col gap-2 text-sm text-muted-foreground">
      <span className="inline-flex items-center gap-2">
        <Loader2 className="size-4 animate-spin" aria-hidden />
        {testo}
      </span>
      <div className="h-1 w-full overflow-hidden rounded bg-muted">
        <div className="h-full w-1/3 animate-pulse rounded bg-primary" />
      </div>
    </div>
  );
}

/** The five-step wizard that turns a plan file into a new project file. */
export function ProceduraImportazionePiano() {
  const chiudiFlag = storeLayout((s) => s.setImportWizardOpen);
  const [s, setS] = useState<StatoProcedura>(statoInizialeProcedura);
  const aggiorna = (p: Partial<StatoProcedura>) => setS((v) => ({ ...v, ...p }));
  const indice = PASSI_IMPORTAZIONE.findIndex((p) => p.id === s.step);
  const bac = cifreBac(s);
  const percentualiIllegibili = motivoPercentuali(s);

  const chiudi = () => {
    setS(statoInizialeProcedura());
    chiudiFlag(false);
  };

  const scegli = async () => {
    const file = await scegliFilePiano().catch(() => null);
    if (file === null) return;
    aggiorna({ errore: null, caricando: true });
    try {
      const inspection = await ispezionaFilePiano(file);
      aggiorna({ origine: file, inspection, preview: null, caricando: false, step: "preview" });
    } catch (e) {
      aggiorna({ errore: String(e), caricando: false });
      return;
    }
    try {
      const preview = await anteprimaPiano(file);
      aggiorna({ preview });
    } catch (e) {
      aggiorna({ errore: String(e), caricando: false });
    }
  };

  const importa = async () => {
    if (!s.origine) return;
    let opzioni;
    try {
      opzioni = opzioniCommit(s);
    } catch (e) {
      aggiorna({ errore: e instanceof Error ? e.message : String(e) });
      return;
    }
    aggiorna({ caricando: true, errore: null });
    const r = await salvaPianoImportato(s.origine, opzioni);
    if (r) chiudi();
    else aggiorna({ caricando: false });
  };

  const avantiDisabilitato =
    s.caricando || (s.step === "file" && s.inspection === null) || (s.step === "preview" && s.preview === null) ||
    (s.step === "baseline" && percentualiIllegibili !== null);

  return (
    <Dialog.Root open onOpenChange={(aperto) => !aperto && chiudi()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          data-testid="procedura-importazione"
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[min(760px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <TestataDialogo titolo="Import plan from MS Project export" />
          <ol className="flex flex-wrap items-center gap-2 border-b px-4 py-2 text-xs" aria-label="Steps">
            {PASSI_IMPORTAZIONE.map((p, i) => (
              <Fragment key={p.id}>
                {i > 0 && <li aria-hidden className="text-muted-foreground">→</li>}
                <li
                  aria-current={p.id === s.step ? "step" : undefined}
                  className={p.id === s.step ? "font-bold text-foreground" : "text-muted-foreground"}
                >
                  {p.etichetta}
                </li>
              </Fragment>
            ))}
          </ol>
          <div className="flex min-h-[260px] flex-col gap-4 overflow-auto p-4">
            {s.errore !== null && (
              <div role="alert" className="rounded-md border border-destructive/50 bg-destructive/10 px-3 py-2 text-sm text-destructive">
                {s.errore}
              </div>
            )}
            {s.step === "file" && (
              <>
                <p className="text-sm">
                  Choose an MS Project export file (XML MSPDI, Excel or CSV). Nothing is written until the last step.
                </p>
                <div>
                  <Button onClick={() => void scegli()} disabled={s.caricando}>
                    {s.caricando ? "Reading…" : "Choose file…"}
                  </Button>
                </div>
                {s.caricando && <InCorso testo="Reading the file…" />}
                {s.inspection && (
                  <Elenco
                    righe={[
                      ["Format", s.inspection.format],
                      ["Size", dimensioneKb(s.inspection.sizeBytes)],
                      ["Estimated tasks", s.inspection.estimatedTaskCount],
                      ...(s.inspection.detectedColumns.length > 0
                        ? [["Detected columns", s.inspection.detectedColumns.join(", ")] as [string, ReactNode]]
                        : []),
                    ]}
                  />
                )}
              </>
            )}
            {s.step === "preview" &&
              (s.preview === null ? (
                s.errore === null ? <InCorso testo="Analyzing the file…" /> : null
              ) : (
                <>
                  <Elenco
                    righe={[
                      ["Tasks", s.preview.taskCount],
                      ["Resources", s.preview.resourceCount],
                      ["Assignments", s.preview.assignmentCount],
                      ["BAC estimate", formatoEuro(s.preview.bacEstimate)],
                    ]}
                  />
                  {s.preview.warnings.length > 0 && (
                    <div className="rounded-md border border-semaforo-giallo/50 bg-semaforo-giallo/10 px-3 py-2 text-sm">
                      <p className="mb-1 font-semibold">Warnings</p>
                      <ul className="max-h-40 list-disc overflow-auto pl-5 text-xs">
                        {s.preview.warnings.map((w, i) => (
                          <li key={i}>{w}</li>
                        ))}
                      </ul>
                    </div>
                  )}
                </>
              ))}
            {s.step === "baseline" && (
              <>
                <div className="flex flex-wrap items-end gap-6 text-sm">
                  <label className="flex flex-col gap-1">
                    <span className="text-xs text-muted-foreground">Baseline type</span>
                    <select
                      className={unisciClassi(stileCampo, "w-40")}
                      value={s.baselineKind}
                      onChange={(e) => aggiorna({ baselineKind: e.target.value as TipoBaseline })}
                    >
                      <option value="startup">Startup</option>
                      <option value="stima">Estimate</option>
                      <option value="altra">Other</option>
                    </select>
                  </label>
                  <label className="flex items-center gap-2">
                    <input
                      type="checkbox"
                      checked={s.lockBaseline}
                      onChange={(e) => aggiorna({ lockBaseline: e.target.checked })}
                    />
                    Lock this baseline immediately
                  </label>
                </div>
                <table className="w-full border-collapse text-sm">
                  <thead>
                    <tr className="border-b text-left text-xs text-muted-foreground">
                      <th className="py-1 pr-3 font-medium">Source baseline direct cost</th>
                      <th className="py-1 pr-3 font-medium">Overhead to apply</th>
                      <th className="py-1 pr-3 font-medium">Contingency to apply</th>
                      <th className="py-1 font-medium">Resulting BAC</th>
                    </tr>
                  </thead>
                  <tbody>
                    <tr>
                      <td className="py-2 pr-3 tabular-num" data-testid="costo-diretto">{formatoEuro(bac.diretto)}</td>
                      <td className="py-2 pr-3">
                        <span className="inline-flex items-center gap-1">
                          <input
                            type="checkbox"
                            aria-label="Apply overhead"
                            checked={s.applyOverhead}
                            onChange={(e) => aggiorna({ applyOverhead: e.target.checked })}
                          />
                          <CampoNumero
                            aria-label="Overhead percentage"
                            className={unisciClassi(stileCampo, "w-20 text-right")}
                            disabled={!s.applyOverhead}
                            value={s.overheadPct}
                            onChange={(v) => aggiorna({ overheadPct: v })}
                          />
                          %
                        </span>
                      </td>
                      <td className="py-2 pr-3">
                        <span className="inline-flex items-center gap-1">
                          <input
                            type="checkbox"
                            aria-label="Apply contingency"
                            checked={s.applyContingency}
                            onChange={(e) => aggiorna({ applyContingency: e.target.checked })}
                          />
                          <CampoNumero
                            aria-label="Contingency percentage"
                            className={unisciClassi(stileCampo, "w-20 text-right")}
                            disabled={!s.applyContingency}
                            value={s.contingencyPct}
                            onChange={(v) => aggiorna({ contingencyPct: v })}
                          />
                          %
                        </span>
                      </td>
                      <td className="py-2 font-semibold tabular-num" data-testid="bac-risultante">{formatoEuro(bac.totale)}</td>
                    </tr>
                  </tbody>
                </table>
                <p className="text-xs text-muted-foreground">
                  Indirect: {formatoEuro(bac.indiretto)} · Contingency: {formatoEuro(bac.contingenza)}
                </p>
                {percentualiIllegibili !== null && (
                  <p role="alert" className="text-xs text-destructive">
                    {percentualiIllegibili}
                  </p>
                )}
              </>
            )}
            {s.step === "status" && (
              <div className="flex flex-col gap-1 text-sm">
                <label htmlFor="data-stato-importazione" className="text-xs text-muted-foreground">
                  Status date
                </label>
                <CampoData
                  id="data-stato-importazione"
                  className="w-48"
                  value={s.statusDate}
                  onChange={(v) => aggiorna({ statusDate: v })}
                />
                <p className="text-xs text-muted-foreground">Leave empty to use today's date.</p>
              </div>
            )}
            {s.step === "confirm" && (
              <>
                <Elenco
                  righe={[
                    ["Tasks", s.preview?.taskCount ?? 0],
                    ["Baseline type", s.baselineKind],
                    ["Locked", s.lockBaseline ? "Yes" : "No"],
                    ["BAC total", formatoEuro(bac.totale)],
                    ["Status date", s.statusDate === "" ? "Today" : s.statusDate],
                  ]}
                />
                {s.caricando && <InCorso testo="Importing the plan into the new project…" />}
              </>
            )}
          </div>
          <div className="flex items-center justify-end gap-2 border-t px-4 py-2">
            <Button variant="outline" onClick={chiudi}>
              Cancel
            </Button>
            {indice > 0 && (
              <Button
                variant="outline"
                disabled={s.caricando}
                onClick={() => aggiorna({ step: PASSI_IMPORTAZIONE[indice - 1].id })}
              >
                Back
              </Button>
            )}
            {s.step === "confirm" ? (
              <Button disabled={s.caricando} onClick={() => void importa()}>
                {s.caricando ? "Importing…" : "Import"}
              </Button>
            ) : (
              <Button disabled={avantiDisabilitato} onClick={() => aggiorna({ step: PASSI_IMPORTAZIONE[indice + 1].id })}>
                Next
              </Button>
            )}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
