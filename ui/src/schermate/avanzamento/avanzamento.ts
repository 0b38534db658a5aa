// The progress screens' own logic: the row form, the AC suggested from hours, and what a submission sends.
import { costFromHours } from "@orvana/engine";
import { invocaComando, mostraErrore, notifica } from "@/ponte/comandi";

/** One row of `avanzamento_elenco`. */
export interface RigaAvanzamento {
  uid: string;
  nome: string;
  pct: number;
  inizioEffettivo: string | null;
  fineEffettiva: string | null;
  statoUltimaVoce: string | null;
  notaUltimaVoce: string | null;
  ac: number;
}

/** One pending proposal of `approvazioni_elenco`. */
export interface VoceInAttesa {
  id: number;
  uid: string;
  nome: string;
  pct: number;
  inizioEffettivo: string | null;
  fineEffettiva: string | null;
  inviatoIl: string;
  ac: number | null;
  /** The status date the proposal reports on. */
  statusDate: string;
}

/** One entry of `storico_avanzamento`, newest first. */
export interface VoceStoricoTask {
  id: number;
  statusDate: string;
  registratoIl: string;
  stato: string;
  pct: number;
  inizioEffettivo: string | null;
  fineEffettiva: string | null;
  ac: number | null;
  ore: number | null;
  notaAutore: string | null;
  notaRifiuto: string | null;
  allegati: number;
}

export interface AllegatoInfo {
  id: number;
  nomeFile: string;
  mime: string | null;
  dimensione: number;
  caricatoIl: string;
}

export interface RisorsaTariffa {
  id: number;
  tariffa: number | null;
  costoOrarioReale: number | null;
}

export interface AssegnazioneUnita {
  taskUid: string;
  risorsaId: number;
  unita: number;
}

export const ETICHETTE_ULTIMA_VOCE: Readonly<Record<string, string>> = {
  inviato: "pending approval",
  applicato: "approved",
  respinto: "rejected",
};

export const ETICHETTE_STATO_VOCE: Readonly<Record<string, string>> = {
  bozza: "draft",
  inviato: "pending approval",
  approvato: "approved",
  applicato: "approved",
  respinto: "rejected",
};

export function etichettaDa(mappa: Readonly<Record<string, string>>, stato: string): string {
  return Object.hasOwn(mappa, stato) ? (mappa[stato] as string) : stato;
}

/** Attachment sizes, with a point as decimal separator: 1536 → "1.5 KB". */
export function formatoDimensione(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}

/** A row's form: every field as typed, the file as its full path. */
export interface ModuloRiga {
  pct: string;
  inizio: string;
  fine: string;
  ac: string;
  ore: string;
  nota: string;
  fileAllegato: string | null;
}

export function moduloIniziale(r: RigaAvanzamento): ModuloRiga {
  return {
    pct: String(Math.round(r.pct)),
    inizio: r.inizioEffettivo ?? "",
    fine: r.fineEffettiva ?? "",
    ac: r.ac !== 0 ? String(r.ac) : "",
    ore: "",
    nota: "",
    fileAllegato: null,
  };
}

/**
 * AC from the hours at the unit-weighted mean rate of the task's assignments (real hourly cost, else the rate);
 * null without hours, before the lists have loaded, or when the task has no assignment.
 */
export function suggerimentoAc(
  uid: string,
  ore: string,
  risorse: readonly RisorsaTariffa[] | null,
  assegnazioni: readonly AssegnazioneUnita[] | null,
): number | null {
  if (ore.trim() === "" || risorse === null || assegnazioni === null) return null;
  const h = Number(ore);
  if (!Number.isFinite(h)) return null;
  const tariffe = new Map(risorse.map((r) => [r.id, r.costoOrarioReale ?? r.tariffa ?? 0]));
  const elenco = assegnazioni
    .filter((a) => a.taskUid === uid)
    .map((a) => ({ unita: a.unita, tariffa: tariffe.get(a.risorsaId) ?? 0 }));
  return costFromHours(h, elenco);
}

/** The AC field's placeholder: the suggestion, else the current AC, else zero. */
export function segnapostoAc(suggerimento: number | null, acCorrente: number): string {
  if (suggerimento !== null) return suggerimento.toFixed(2);
  if (acCorrente !== 0) return String(acCorrente);
  return "0,00";
}

/**
 * The arguments of `registra_avanzamento`; every check is the core's. An empty status date leaves the core to use
 * today's.
 */
export function argomentiRegistrazione(uid: string, m: ModuloRiga, suggerimento: number | null, dataDiStato = "") {
  return {
    uid,
    pct: m.pct.trim() === "" ? 0 : Number(m.pct),
    inizio: m.inizio === "" ? null : m.inizio,
    fine: m.fine === "" ? null : m.fine,
    ac: m.ac.trim() === "" ? suggerimento : Number(m.ac),
    ore: m.ore.trim() === "" ? null : Number(m.ore),
    nota: m.nota === "" ? null : m.nota,
    dataDiStato: dataDiStato === "" ? null : dataDiStato,
  };
}

export const TITOLO_SENZA_ALLEGATO = "Progress recorded, the attachment was not added";

/**
 * "registrata": the proposal and its file are in; "senzaAllegato": the proposal is in but its file is not;
 * "rifiutata": nothing was recorded. Only the last keeps the row's edits: after the other two, a second press
 * would record the same progress twice.
 */
export type EsitoInvio = "registrata" | "senzaAllegato" | "rifiutata";

export async function inviaProposta(
  percorso: string,
  uid: string,
  m: ModuloRiga,
  suggerimento: number | null,
  dataDiStato = "",
): Promise<EsitoInvio> {
  let voceId: number;
  try {
    voceId = await invocaComando<number>(
      percorso,
      "registra_avanzamento",
      argomentiRegistrazione(uid, m, suggerimento, dataDiStato),
    );
  } catch (e) {
    mostraErrore("Progress not recorded", e);
    return "rifiutata";
  }
  if (m.fileAllegato !== null) {
    try {
      await invocaComando(percorso, "allegato_aggiungi", { voceId, percorsoFile: m.fileAllegato });
    } catch (e) {
      mostraErrore(TITOLO_SENZA_ALLEGATO, e);
      return "senzaAllegato";
    }
  }
  notifica(`Submitted for approval: ${uid}`);
  return "registrata";
}

/** The file's name from its full path, with either separator. */
export function nomeFile(percorso: string): string {
  return percorso.slice(Math.max(percorso.lastIndexOf("/"), percorso.lastIndexOf("\\")) + 1);
}
