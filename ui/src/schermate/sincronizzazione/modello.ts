// The synchronisation screen's data and the rules that turn a preview and the user's choices into the arguments of
// the apply: kept apart from the components so they are tested on their own.

import type { Etichetta } from "./etichette";

export interface StatoSync {
  hubConfigurato: boolean;
  cartella: string | null;
  commitLocaliInAttesa: number;
  modificheNonSalvate: number;
  revisioneNota: number | null;
  revisioneHub: number | null;
  ultimoPush: string | null;
  ultimoPull: string | null;
}

/** A row named by its table, its global id and the label people know it by. */
export interface RigaNominata {
  entity: string;
  entityGlobalUid: string;
  etichetta?: Etichetta;
}

export type TipoConflitto =
  // `riferimentoMio` / `riferimentoLoro`: on a reference field, the rows the two values name.
  | {
      tipo: "campoDiverso";
      campo: string;
      valoreMio: unknown;
      valoreLoro: unknown;
      riferimentoMio?: RigaNominata;
      riferimentoLoro?: RigaNominata;
    }
  // `dipendenti`: the rows added or changed under the deleted row, on the side that did not delete it.
  | { tipo: "eliminaVsModifica"; latoElimina: "mio" | "loro"; dipendenti?: RigaNominata[] }
  | { tipo: "rigaIntera"; campiSovrapposti: string[] }
  // The incoming row takes a key (`campi`) that this copy's row `globalUidLocale` already holds.
  | { tipo: "chiaveNaturale"; campi: string[]; globalUidLocale: string; etichettaLocale?: Etichetta };

export interface Conflitto extends RigaNominata {
  tipo: TipoConflitto;
  /** A question the last re-join left: this copy holds the hub's side of it until the answer. */
  daRipartenza?: boolean;
}

export interface CampoModificato {
  campo: string;
  valorePrima: unknown;
  valoreDopo: unknown;
  /** On a reference field: the rows the two values name. */
  riferimentoPrima?: RigaNominata;
  riferimentoDopo?: RigaNominata;
}

export interface RigaAnteprima {
  entity: string;
  entityGlobalUid: string;
  eNuova: boolean;
  eliminata: boolean;
  campi: CampoModificato[];
  inConflitto: boolean;
  /** False: the pull cannot leave this row out (the core refuses the exclusion). Missing counts as true. */
  escludibile?: boolean;
  etichetta?: Etichetta;
  /** On a row the pull deletes: whether this copy made it. */
  diQuestaCopia?: boolean;
  /** On a row the pull deletes: what it holds that its name does not say (a daily report's note). */
  contenuto?: ContenutoRiga;
}

/** A member a person wrote in a row, with its value: what a deleted or removed row held. */
export interface ContenutoRiga {
  campo: string;
  valore: string;
}

export interface AnteprimaPull {
  pacchetti: number;
  righe: RigaAnteprima[];
  conflitti: Conflitto[];
}

/** A row of this copy that an incoming row took the number of, moved to the next free value. */
export interface Rinumerazione extends RigaNominata {
  campo: string;
  valorePrima: unknown;
  valoreDopo: unknown;
}

export type MotivoRimozione =
  | "eliminataQui"
  | "eliminataAltrove"
  | "chiaveCeduta"
  | "chiaveTenuta"
  | "chiaveCedutaAltrove"
  | "conChiaveTenuta"
  | "utenteUnito";

export interface RigaRimossa extends RigaNominata {
  motivo: MotivoRimozione;
  /** What the row held that its name does not say. */
  contenuto?: ContenutoRiga;
}

export interface EsitoPull {
  pacchettiApplicati: number;
  nuovaRevisione: number | null;
  conflitti: Conflitto[];
  nonApplicate?: string[];
  rinumerati?: Rinumerazione[];
  rimosse?: RigaRimossa[];
}

/** The reply of a push: `nonApplicate` names the rows the hub did not apply (they reach no other copy). */
export interface EsitoPush {
  inviato: boolean;
  nuovaRevisione: number | null;
  nonApplicate?: string[];
}

export type Lato = "mio" | "loro";

export const chiaveRiga = (r: { entity: string; entityGlobalUid: string }) => `${r.entity}:${r.entityGlobalUid}`;

export function chiaveConflitto(c: Conflitto): string {
  const base = chiaveRiga(c);
  return c.tipo.tipo === "campoDiverso" ? `${base}:${c.tipo.campo}` : base;
}

/** Values as the screen shows them: null or missing as a dash, booleans as yes/no, objects as their JSON. */
export function valoreVisibile(v: unknown): string {
  if (v === null || v === undefined) return "—";
  if (v === true) return "yes";
  if (v === false) return "no";
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

export const plurale = (n: number, singolare: string, plurale: string) => (n === 1 ? singolare : plurale);

/**
 * Whether the user may leave a row out of the pull: not when the core says so, nor when the row takes a key this
 * copy's row holds (that clash is settled by choosing a side).
 */
export function escludibile(r: RigaAnteprima, conflitti: readonly Conflitto[]): boolean {
  if (r.escludibile === false) return false;
  const chiave = chiaveRiga(r);
  return !conflitti.some((c) => c.tipo.tipo === "chiaveNaturale" && chiaveRiga(c) === chiave);
}

/**
 * The conflicts on rows the incoming rows do not bring, such as a row deleted here under which another copy added
 * a card: they have no preview row to sit under and no checkbox, so they are always to be answered.
 */
export function conflittiFuoriAnteprima(a: AnteprimaPull): Conflitto[] {
  const righe = new Set(a.righe.map(chiaveRiga));
  return a.conflitti.filter((c) => !righe.has(chiaveRiga(c)));
}

/** The rows the apply leaves out: those the user unchecked, when they may be left out at all. */
function righeEscluse(a: AnteprimaPull, esclusi: ReadonlySet<string>): RigaAnteprima[] {
  return a.righe.filter((r) => esclusi.has(chiaveRiga(r)) && escludibile(r, a.conflitti));
}

/** The conflicts whose row the user did not exclude. */
export function conflittiInclusi(a: AnteprimaPull, esclusi: ReadonlySet<string>): Conflitto[] {
  const fuori = new Set(righeEscluse(a, esclusi).map(chiaveRiga));
  return a.conflitti.filter((c) => !fuori.has(chiaveRiga(c)));
}

export function sceltaCompleta(a: AnteprimaPull, esclusi: ReadonlySet<string>, scelte: ReadonlyMap<string, Lato>) {
  return conflittiInclusi(a, esclusi).every((c) => scelte.has(chiaveConflitto(c)));
}

/**
 * The hint under the preview while a side is missing: leaving the row out is offered only when a conflict without
 * a side sits on a row that has a checkbox the user may untick.
 */
export function avvisoSceltaMancante(
  a: AnteprimaPull,
  esclusi: ReadonlySet<string>,
  scelte: ReadonlyMap<string, Lato>,
): string | null {
  const mancanti = conflittiInclusi(a, esclusi).filter((c) => !scelte.has(chiaveConflitto(c)));
  if (mancanti.length === 0) return null;
  const conCasella = new Set(a.righe.filter((r) => escludibile(r, a.conflitti)).map(chiaveRiga));
  return mancanti.some((c) => conCasella.has(chiaveRiga(c)))
    ? "Choose a side for every highlighted conflict above before applying (or exclude that row)."
    : "Choose a side for every highlighted conflict above before applying.";
}

/** The two lists the apply sends: the excluded rows, and one resolution per included conflict. */
export function argomentiApplica(a: AnteprimaPull, esclusi: ReadonlySet<string>, scelte: ReadonlyMap<string, Lato>) {
  const escludi = righeEscluse(a, esclusi).map((r) => ({ entity: r.entity, entityGlobalUid: r.entityGlobalUid }));
  const risoluzioni = conflittiInclusi(a, esclusi).flatMap((c) => {
    const lato = scelte.get(chiaveConflitto(c));
    if (!lato) return [];
    return [
      {
        entity: c.entity,
        entityGlobalUid: c.entityGlobalUid,
        campo: c.tipo.tipo === "campoDiverso" ? c.tipo.campo : null,
        lato,
      },
    ];
  });
  return { risoluzioni, escludi };
}

/** The line above the preview rows. */
export function riepilogoAnteprima(a: AnteprimaPull): string {
  const n = a.righe.length;
  // Nothing new from the hub, yet questions to answer: those the last re-join did not decide.
  if (a.pacchetti === 0 && n === 0 && a.conflitti.length > 0) {
    return (
      "Nothing new from the hub. The last re-join left the questions below for you: there your own work and the " +
      "hub's rows differ. Choose a side for each; nothing has been applied yet."
    );
  }
  let testo =
    `${n}${plurale(n, " entity", " entities")} would change from ${a.pacchetti}` +
    `${plurale(a.pacchetti, " package", " packages")}. Nothing has been applied yet. Every row is accepted by ` +
    "default — uncheck the ones you don't want yet.";
  if (a.conflitti.length > 0) testo += " Conflicts (highlighted) also need a side chosen, unless excluded.";
  return testo;
}

/** Said when Pull is pressed with changes not saved in a version: the pull would refuse them after the choices. */
export function avvisoNonSalvatePrimaDelPull(n: number): string {
  return (
    `${n}${plurale(n, " change is", " changes are")} not saved in a version yet. A pull applies only over saved ` +
    "versions: save a version first, then pull."
  );
}

export function promemoriaNonSalvate(n: number): string {
  return (
    `${n}${plurale(n, " change", " changes")} not saved in a version yet — only saved versions can be pushed. ` +
    "Go to Version history to save one."
  );
}

/** Whether a failed push or pull names a hub package this copy cannot read: the core's sentence then ends with the
 * way on, re-joining from the hub file. */
export const chiedeRipartenza = (errore: unknown) => String(errore).includes("riparti dal file dell'hub");

/**
 * A record of this copy that the re-join found in the hub file too, made on another copy with the same key (a day's
 * report, a field, a user id): it became the hub's record, with this copy's values where the hub's had none (a value
 * both filled differently is a question for the next pull). The label is the hub record's.
 */
export interface RigaUnita extends RigaNominata {
  motivo: "chiaveUnita" | "utenteUnito";
}

/**
 * What the re-join answers: the file kept beside the new copy, how many rows of this copy's unpushed work it carried
 * over, and how it settled the keys the hub file held too (`rinumerati` as a pull's, `unite`).
 */
export interface EsitoRipartenza {
  copiaPrecedente: string;
  righeRiportate: number;
  revisione: number;
  rinumerati?: Rinumerazione[];
  unite?: RigaUnita[];
  /**
   * What the re-join did not decide, as a pull's conflicts: a field the hub holds otherwise (`valoreMio` this copy's
   * value, `valoreLoro` the hub's), a row deleted on one side and changed on the other. The hub's side stays until the
   * next pull preview asks mine / theirs.
   */
  domande?: Conflitto[];
  /** The commits waiting for the next push after the re-join (0: nothing to push). */
  daInviare?: number;
  /** The rows this copy had left out of its pulls, as the re-join took them from the hub file. */
  preseDalHub?: RigaAnteprima[];
}
