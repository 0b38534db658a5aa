// The progress screens' own logic: the row form, the AC suggested from hours, and what a submission sends.
import { costFromHours } from "@orvana/engine";
import { leggiNumero, testoDaNumero } from "@/formati/numeroDigitato";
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
  /** The stored % the New % field was filled with: sent as it is while the field still shows it. */
  pctCorrente: number;
}

/**
 * The stored % as the New % field shows it, with the decimal comma: 42.6 → "42,6", 40 → "40". The tail a fraction
 * picks up on its way to a percent (0.577 × 100 = 57.70000000000001) is not shown; an untouched field sends the
 * stored figure itself, never this text read back.
 */
export function testoPercento(pct: number): string {
  return testoDaNumero(Number(pct.toFixed(10)));
}

/**
 * The stored AC written into its field as plain number text, as the application writes figures ("1250.5"), so the
 * field and its placeholder agree. Where that text would read back as another figure ("1.125" is a thousand and a
 * quarter to this window's users) the field gets the decimal comma instead ("1,125").
 */
export function testoAc(ac: number): string {
  const testo = String(ac);
  const letto = leggiNumero(testo);
  return !("errore" in letto) && letto.valore === ac ? testo : testoDaNumero(ac);
}

/** The fields a person fills in. */
export type CampoModulo = Exclude<keyof ModuloRiga, "pctCorrente">;

export function moduloIniziale(r: RigaAvanzamento): ModuloRiga {
  return {
    pct: testoPercento(r.pct),
    inizio: r.inizioEffettivo ?? "",
    fine: r.fineEffettiva ?? "",
    ac: r.ac !== 0 ? testoAc(r.ac) : "",
    ore: "",
    nota: "",
    fileAllegato: null,
    pctCorrente: r.pct,
  };
}

/** Per task UID, the units and hourly rate of each of its assignments: what the AC suggestion weighs. */
export type IndiceTariffe = ReadonlyMap<string, readonly { unita: number; tariffa: number }[]>;

/**
 * The assignments grouped by task once, each with its resource's rate (real hourly cost, else the rate, else 0):
 * on a 10,000-task plan every row looking through the whole assignment list cost seconds per keystroke. Null
 * before both lists have loaded.
 */
export function indiceTariffe(
  risorse: readonly RisorsaTariffa[] | null,
  assegnazioni: readonly AssegnazioneUnita[] | null,
): IndiceTariffe | null {
  if (risorse === null || assegnazioni === null) return null;
  const tariffe = new Map(risorse.map((r) => [r.id, r.costoOrarioReale ?? r.tariffa ?? 0]));
  const indice = new Map<string, { unita: number; tariffa: number }[]>();
  for (const a of assegnazioni) {
    let elenco = indice.get(a.taskUid);
    if (!elenco) indice.set(a.taskUid, (elenco = []));
    elenco.push({ unita: a.unita, tariffa: tariffe.get(a.risorsaId) ?? 0 });
  }
  return indice;
}

/**
 * AC from the hours at the unit-weighted mean rate of the task's assignments; null without hours (or with hours
 * that do not read as a number), before the lists have loaded, or when the task has no assignment.
 */
export function suggerimentoDaIndice(uid: string, ore: string, indice: IndiceTariffe | null): number | null {
  if (ore.trim() === "" || indice === null) return null;
  const letto = leggiNumero(ore);
  if ("errore" in letto || letto.valore === null) return null;
  return costFromHours(letto.valore, indice.get(uid) ?? []);
}

/** Whether the AC a submission sends is the one suggested from the hours: hours typed, the AC field left empty. */
export function inviaUsaLeTariffe(m: ModuloRiga): boolean {
  const ac = leggiNumero(m.ac);
  return m.ore.trim() !== "" && !("errore" in ac) && ac.valore === null;
}

/** The same from the two lists, for a single row. */
export function suggerimentoAc(
  uid: string,
  ore: string,
  risorse: readonly RisorsaTariffa[] | null,
  assegnazioni: readonly AssegnazioneUnita[] | null,
): number | null {
  return suggerimentoDaIndice(uid, ore, indiceTariffe(risorse, assegnazioni));
}

/** The AC field's placeholder: the suggestion, else the current AC, else zero. */
export function segnapostoAc(suggerimento: number | null, acCorrente: number): string {
  if (suggerimento !== null) return suggerimento.toFixed(2);
  if (acCorrente !== 0) return String(acCorrente);
  return "0,00";
}

/** A number field of the row read as typed; its refusal names the field and the task. */
function campoNumero<V>(testo: string, vuoto: V, etichetta: string, uid: string): number | V {
  const letto = leggiNumero(testo);
  if ("errore" in letto) throw `${etichetta} for ${uid}: ${letto.errore}`;
  return letto.valore ?? vuoto;
}

/**
 * The arguments of `registra_avanzamento`; every check of the values is the core's. The number fields are read as
 * this window's users type them ("1.250,50" is 1250.5); one that reads as no number throws the sentence that says
 * so, since sending it as empty would drop a figure the user typed. An empty status date leaves the core to use
 * today's.
 */
export function argomentiRegistrazione(uid: string, m: ModuloRiga, suggerimento: number | null, dataDiStato = "") {
  return {
    uid,
    // Left as it was filled, the field sends the stored % itself: a proposal of hours alone moves no percent.
    pct: m.pct === testoPercento(m.pctCorrente) ? m.pctCorrente : campoNumero(m.pct, 0, "New %", uid),
    inizio: m.inizio === "" ? null : m.inizio,
    fine: m.fine === "" ? null : m.fine,
    ac: campoNumero(m.ac, suggerimento, "Cumulative AC", uid),
    ore: campoNumero(m.ore, null, "Actual hours", uid),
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
    // A figure that reads as no number is refused here, before the call, in the same notice as the core's refusals.
    const argomenti = argomentiRegistrazione(uid, m, suggerimento, dataDiStato);
    voceId = await invocaComando<number>(percorso, "registra_avanzamento", argomenti);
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
