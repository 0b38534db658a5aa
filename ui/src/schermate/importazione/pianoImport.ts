// The plan-import area: the calls of the wizard and of the re-sync dialog, and the figures they show. The calls go
// through the raw command road: their `percorso` is a plan file, not the open project.
import { avvisoFaseSuccessiva, comandoGrezzo, mostraErrore, nellaShell, notifica } from "@/ponte/comandi";
import { dialogoApri, dialogoSalva } from "@/ponte/shell";
import { applicaInfoProgetto, nomeBaseFile, type InfoProgetto } from "@/cornice/progetti";
import { leggiNumero } from "@/formati/numeroDigitato";

export interface IspezionePiano {
  format: string;
  sizeBytes: number;
  estimatedTaskCount: number;
  detectedColumns: string[];
}

export interface AnteprimaPiano {
  taskCount: number;
  resourceCount: number;
  assignmentCount: number;
  warnings: string[];
  bacEstimate: number | null;
}

export type TipoBaseline = "startup" | "stima" | "altra";

export interface OpzioniCommit {
  bac: { overheadPct: number; applyOverhead: boolean; contingencyPct: number; applyContingency: boolean };
  baselineKind: TipoBaseline;
  lockBaseline: boolean;
  statusDate: string | null;
}

export interface RispostaCommit {
  progetto: InfoProgetto;
  avvisi: string[];
}

export interface RispostaRisincronizzazione {
  added: string[];
  removed: string[];
  moved: string[];
  baselineChangedLocked: boolean;
  warnings: string[];
}

export const PASSI_IMPORTAZIONE = [
  { id: "file", etichetta: "File & format" },
  { id: "preview", etichetta: "Preview" },
  { id: "baseline", etichetta: "Baseline & BAC" },
  { id: "status", etichetta: "Status date" },
  { id: "confirm", etichetta: "Confirm" },
] as const;
export type PassoImportazione = (typeof PASSI_IMPORTAZIONE)[number]["id"];

export interface StatoProcedura {
  step: PassoImportazione;
  origine: string | null;
  inspection: IspezionePiano | null;
  preview: AnteprimaPiano | null;
  errore: string | null;
  caricando: boolean;
  baselineKind: TipoBaseline;
  lockBaseline: boolean;
  applyOverhead: boolean;
  /** The percentages as typed (decimal comma and all), read when the BAC is shown and when the plan is sent. */
  overheadPct: string;
  applyContingency: boolean;
  contingencyPct: string;
  statusDate: string;
}

export function statoInizialeProcedura(): StatoProcedura {
  return {
    step: "file",
    origine: null,
    inspection: null,
    preview: null,
    errore: null,
    caricando: false,
    baselineKind: "startup",
    lockBaseline: false,
    applyOverhead: false,
    overheadPct: "0",
    applyContingency: false,
    contingencyPct: "0",
    statusDate: "",
  };
}

export interface CifreBac {
  diretto: number;
  indiretto: number;
  contingenza: number;
  totale: number;
}

/** A percentage field's number: an empty field is 0, a text that is no number is null. */
function percentuale(testo: string): number | null {
  const letto = leggiNumero(testo);
  return "errore" in letto ? null : (letto.valore ?? 0);
}

/**
 * Why the percentages cannot be sent, naming the field (null when both read as numbers): the wizard shows it and
 * goes no further, rather than importing a figure it could not read as 0.
 */
export function motivoPercentuali(s: Pick<StatoProcedura, "overheadPct" | "contingencyPct">): string | null {
  for (const [etichetta, testo] of [
    ["Overhead percentage", s.overheadPct],
    ["Contingency percentage", s.contingencyPct],
  ] as const) {
    const letto = leggiNumero(testo);
    if ("errore" in letto) return `${etichetta}: ${letto.errore}`;
  }
  return null;
}

/**
 * The BAC of step "Baseline & BAC": contingency applies to direct plus indirect. Shown only, never sent; a
 * percentage that is no number counts as 0 here while its field shows why.
 */
export function cifreBac(s: Pick<StatoProcedura, "preview" | "applyOverhead" | "overheadPct" | "applyContingency" | "contingencyPct">): CifreBac {
  const diretto = s.preview?.bacEstimate ?? 0;
  const indiretto = s.applyOverhead ? (diretto * (percentuale(s.overheadPct) ?? 0)) / 100 : 0;
  const contingenza = s.applyContingency ? ((diretto + indiretto) * (percentuale(s.contingencyPct) ?? 0)) / 100 : 0;
  return { diretto, indiretto, contingenza, totale: diretto + indiretto + contingenza };
}

/** The options sent with the plan; throws the sentence of `motivoPercentuali` when a percentage is no number. */
export function opzioniCommit(s: StatoProcedura): OpzioniCommit {
  const motivo = motivoPercentuali(s);
  if (motivo !== null) throw new Error(motivo);
  return {
    bac: {
      overheadPct: percentuale(s.overheadPct) ?? 0,
      applyOverhead: s.applyOverhead,
      contingencyPct: percentuale(s.contingencyPct) ?? 0,
      applyContingency: s.applyContingency,
    },
    baselineKind: s.baselineKind,
    lockBaseline: s.lockBaseline,
    statusDate: s.statusDate === "" ? null : s.statusDate,
  };
}

export function dimensioneKb(byte: number): string {
  return `${Math.round(byte / 1024)} KB`;
}

export function descrizioneImportazione(r: RispostaCommit): string {
  return r.avvisi.length > 0 ? `${r.avvisi.length} warnings, for example: ${r.avvisi[0]}` : r.progetto.nome;
}

export function descrizioneRisincronizzazione(r: RispostaRisincronizzazione): string {
  return `${r.added.length} added, ${r.removed.length} removed, ${r.moved.length} moved`;
}

const FILTRO_PIANO = [{ name: "MS Project plan", extensions: ["xml", "csv", "xlsx", "xlsm", "xls"] }];
const FILTRO_PROGETTO = [{ name: "EVM Project", extensions: ["evmproj"] }];

export async function scegliFilePiano(): Promise<string | null> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva("Import plan from MS Project export…");
    return null;
  }
  return dialogoApri({ title: "Import plan from MS Project export", multiple: false, directory: false, filters: FILTRO_PIANO });
}

export function ispezionaFilePiano(percorso: string): Promise<IspezionePiano> {
  return comandoGrezzo<IspezionePiano>("inspect_plan_file", { percorso });
}

export function anteprimaPiano(percorso: string): Promise<AnteprimaPiano> {
  return comandoGrezzo<AnteprimaPiano>("preview_plan_import", { percorso });
}

export async function salvaPianoImportato(origine: string, opzioni: OpzioniCommit): Promise<RispostaCommit | null> {
  try {
    const destinazione = await dialogoSalva({
      title: "Save the new project",
      defaultPath: `${nomeBaseFile(origine)}.evmproj`,
      filters: FILTRO_PROGETTO,
    });
    if (destinazione === null) return null;
    const r = await comandoGrezzo<RispostaCommit>("commit_plan_import", {
      origine,
      destinazione,
      nome: nomeBaseFile(destinazione),
      opzioni,
    });
    applicaInfoProgetto(r.progetto);
    notifica("Plan imported", descrizioneImportazione(r));
    return r;
  } catch (e) {
    mostraErrore("Import failed", e);
    return null;
  }
}

export async function scegliFileRisincronizzazione(): Promise<string | null> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva("Re-sync plan…");
    return null;
  }
  return dialogoApri({ title: "Re-sync plan from a new export", multiple: false, directory: false, filters: FILTRO_PIANO });
}

export async function risincronizzaPiano(
  percorso: string,
  origine: string,
  dataDiStato: string | null,
): Promise<RispostaRisincronizzazione | null> {
  try {
    const r = await comandoGrezzo<RispostaRisincronizzazione>("resync_plan", { percorso, origine, dataDiStato });
    notifica("Plan re-synced", descrizioneRisincronizzazione(r));
    return r;
  } catch (e) {
    mostraErrore("Re-sync failed", e);
    return null;
  }
}
