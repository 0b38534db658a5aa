// The sentences of the synchronisation screen that name rows: what a deletion conflict puts at stake, why a row
// cannot be left out, and what the last pull or re-join renumbered, removed and merged.
import { nomeCampo, nomeRiga, valoreCampo } from "./etichette";
import {
  chiaveRiga,
  plurale,
  valoreVisibile,
  type Conflitto,
  type ContenutoRiga,
  type EsitoPull,
  type EsitoPush,
  type EsitoRipartenza,
  type RigaAnteprima,
  type RigaRimossa,
  type RigaUnita,
  type RigaNominata,
  type Rinumerazione,
  type TipoConflitto,
} from "./modello";

type EliminaVsModifica = Extract<TipoConflitto, { tipo: "eliminaVsModifica" }>;
type ChiaveNaturale = Extract<TipoConflitto, { tipo: "chiaveNaturale" }>;

/** One side deleted the row, the other changed it or added rows under it. */
export function testoEliminaVsModifica(t: EliminaVsModifica): string {
  const sotto = (t.dipendenti ?? []).map(nomeRiga).join(", ");
  if (t.latoElimina === "mio") {
    return sotto
      ? `You deleted this; on another copy they added or changed under it: ${sotto}`
      : "You deleted this, they modified it";
  }
  return sotto
    ? `They deleted this on another copy; here you added or changed under it: ${sotto}`
    : "They deleted this, you modified it";
}

/**
 * What each answer to a deletion conflict does, shown under it. A question the last re-join left starts from the
 * hub's side: the row the hub holds, or the row the hub deleted, which this copy no longer holds either.
 */
export function spiegazioneEliminaVsModifica(t: EliminaVsModifica, daRipartenza = false): string {
  if (daRipartenza) {
    return t.latoElimina === "mio"
      ? "Keep mine: the row is deleted here and on the other copies, with the rows under it. " +
          "Keep theirs: the row stays as the hub holds it."
      : "Keep mine: the row comes back as this copy had it, with what this copy had under it, and goes to the " +
          "other copies. Keep theirs: the deletion stands."
  }
  return t.latoElimina === "mio"
    ? "Keep mine: the deletion stands, and the rows under it go or lose their link. " +
        "Keep theirs: the row comes back, with what is under it."
    : "Keep mine: the row stays, with what this copy has under it, and is sent back to the other copies. " +
        "Keep theirs: the deletion is accepted, and this copy's rows under it go.";
}

/** Both copies made a row with the same key: one of the two has to go. */
export function testoChiaveNaturale(c: Conflitto & { tipo: ChiaveNaturale }): string {
  const loro = nomeRiga(c);
  const mio = nomeRiga({ entity: c.entity, entityGlobalUid: c.tipo.globalUidLocale, etichetta: c.tipo.etichettaLocale });
  const stesso = loro === mio ? `Both copies made ${loro}` : `Both copies made the same ${c.tipo.campi.map((f) => nomeCampo(c.entity, f)).join(", ")}: ${mio} here, ${loro} there`;
  return `${stesso}: keep mine (theirs is removed everywhere) or keep theirs (mine is removed)`;
}

/** Why a row's checkbox is locked, for its tooltip and its screen-reader description. */
export function motivoNonEscludibile(r: RigaAnteprima, conflitti: readonly Conflitto[]): string {
  const chiave = chiaveRiga(r);
  let motivo = "another incoming row that cannot be left out needs it.";
  if (conflitti.some((c) => c.tipo.tipo === "chiaveNaturale" && chiaveRiga(c) === chiave)) {
    motivo = "a row of this copy holds the same key; choose a side instead.";
  } else if (r.entity === "task") {
    motivo = "task UIDs have to stay the same on every copy.";
  } else if (r.entity === "kanban_column") {
    motivo = "column positions have to stay the same on every copy.";
  } else if (r.entity === "wbs") {
    motivo = "WBS codes have to stay the same on every copy.";
  } else if (r.entity === "user_profile") {
    motivo = "a user id made on two copies becomes one user, the same on every copy.";
  }
  return `This row cannot be left out: ${motivo}`;
}

/** The numbers a pull may move that people read as a name: a task's UID and a WBS node's code. */
const NUMERI: Record<string, string> = { "task:uid_source": "task", "wbs:code": "WBS" };

/** "Renumbered: your task 4 «Varo B» is now task 5". */
export function testoRinumerazione(r: Rinumerazione): string {
  const prima = valoreVisibile(r.valorePrima);
  const dopo = valoreVisibile(r.valoreDopo);
  const numero = NUMERI[`${r.entity}:${r.campo}`];
  if (numero) {
    const nome = r.etichetta?.nome ? ` «${r.etichetta.nome}»` : "";
    return `Renumbered: your ${numero} ${prima}${nome} is now ${numero} ${dopo}`;
  }
  if (r.entity === "kanban_column" && r.etichetta?.nome) {
    const lavagna = r.etichetta.lavagna ? ` on board «${r.etichetta.lavagna}»` : "";
    return `Renumbered: your column «${r.etichetta.nome}»${lavagna} moved from position ${prima} to ${dopo}`;
  }
  return `Renumbered: ${nomeRiga(r)} of this copy, ${nomeCampo(r.entity, r.campo)} ${prima} → ${dopo}`;
}

const UTENTE_UNITO =
  "the same user id was made on another copy: it is one user now, everywhere, with the rows of both; here it " +
  "signs in with this copy's password and roles, as before";

const MOTIVI: Record<string, string> = {
  eliminataQui: "it belonged to a row deleted here, and the deletion stands",
  eliminataAltrove: "it belonged to a row deleted on another copy",
  chiaveCeduta: "yours gave its key to the row from another copy",
  chiaveTenuta: "another copy's row that gave its key to yours, which stays",
  conChiaveTenuta: "it belonged to another copy's row that gave its key to yours; it never was on this copy",
  chiaveCedutaAltrove: "another copy chose its own row with the same key over this one",
  utenteUnito: UTENTE_UNITO,
};

/** What a row held, on one line: "Note «Fermo per pioggia»". */
export function testoContenuto(entity: string, c: ContenutoRiga): string {
  return `${nomeCampo(entity, c.campo)} «${c.valore.replace(/\s+/g, " ").trim()}»`;
}

/** The rows this copy never held that its own choice took away from the others. */
const SOLO_ALTROVE = new Set(["chiaveTenuta", "conChiaveTenuta"]);

/** "Removed: Card «Casseri» · task 3 (it belonged to a row deleted on another copy)", then what it held. */
export function testoRimozione(r: RigaRimossa): string {
  const motivo = MOTIVI[r.motivo];
  const contenuto = r.contenuto ? ` — it held: ${testoContenuto(r.entity, r.contenuto)}` : "";
  const dove = SOLO_ALTROVE.has(r.motivo) ? "Removed from the other copies" : "Removed";
  return `${dove}: ${nomeRiga(r)}${motivo ? ` (${motivo})` : ""}${contenuto}`;
}

/** The notice of a push, with the rows the hub did not apply. */
export function notificaPush(e: EsitoPush): string {
  if (!e.inviato) return "Nothing to push";
  const n = e.nonApplicate?.length ?? 0;
  const testo = `Pushed — hub is now at revision ${e.nuovaRevisione}`;
  return n > 0 ? `${testo} · ${n} ${plurale(n, "row", "rows")} not applied by the hub` : testo;
}

/** The notice of a pull that applied something, with what it renumbered and removed. */
export function notificaPull(e: EsitoPull): string {
  let testo = `Pulled ${e.pacchettiApplicati} package(s) — now at revision ${e.nuovaRevisione}`;
  const rinumerati = e.rinumerati?.length ?? 0;
  const rimosse = e.rimosse?.length ?? 0;
  if (rinumerati > 0) testo += ` · ${rinumerati} ${plurale(rinumerati, "row", "rows")} renumbered`;
  if (rimosse > 0) testo += ` · ${rimosse} ${plurale(rimosse, "row", "rows")} removed`;
  return testo;
}

/** "Merged: Daily report 15/12/2026 — another copy made the same one: …": a record the re-join made the hub's. */
export function testoUnione(r: RigaUnita): string {
  const motivo =
    r.motivo === "utenteUnito"
      ? UTENTE_UNITO
      : "another copy made the same one: it is the hub's record now; where you both filled a value differently, " +
        "your next pull preview asks which to keep";
  return `Merged: ${nomeRiga(r)} — ${motivo}`;
}

/** The commits a re-join left for the next push (a reply that does not say counts its carried rows). */
const daInviare = (e: EsitoRipartenza) => e.daInviare ?? e.righeRiportate;

/**
 * The notice of a re-join: the revision, how many of this copy's rows it carried over, renumbered and merged, the
 * questions it left for the next pull, and what the next push will do: nothing, when every carried change became a
 * question or the hub file held it already.
 */
export function notificaRipartenza(e: EsitoRipartenza): string {
  const rinumerati = e.rinumerati?.length ?? 0;
  const unite = e.unite?.length ?? 0;
  const domande = e.domande?.length ?? 0;
  const prese = e.preseDalHub?.length ?? 0;
  let altro = "";
  if (prese > 0) altro += ` · ${prese} ${plurale(prese, "row", "rows")} left out of pulls taken from the hub`;
  if (domande > 0) altro += ` · ${domande} ${plurale(domande, "question", "questions")} for your next pull`;
  let testo = `Re-joined from the hub file at revision ${e.revisione}`;
  const chiavi =
    (rinumerati > 0 ? ` · ${rinumerati} ${plurale(rinumerati, "row", "rows")} renumbered` : "") +
    (unite > 0 ? ` · ${unite} ${plurale(unite, "row", "rows")} merged` : "");
  if (daInviare(e) > 0) {
    testo += ` · ${e.righeRiportate} ${plurale(e.righeRiportate, "row", "rows")} carried over${chiavi}`;
    return `${testo}${altro} — push to send your unpushed versions`;
  }
  if (e.righeRiportate === 0 && domande === 0) return `${testo} · no rows of this copy to carry over${altro}`;
  const poi = domande > 0 ? "nothing to push yet: pull to answer" : "nothing to push: the hub file already holds it";
  return `${testo}${chiavi}${altro} — ${poi}`;
}

/** The first line of the panel of the last re-join, above the rows it renumbered and merged. */
export function testoRipartenza(e: EsitoRipartenza): string {
  const inizio = `Re-joined from the hub file at revision ${e.revisione}`;
  let testa = `${inizio}, with none of this copy's work carried over.`;
  if (daInviare(e) > 0) {
    testa =
      `${inizio}, carrying over ${e.righeRiportate} ${plurale(e.righeRiportate, "row", "rows")} of this copy's work ` +
      "that the hub file lacked.";
  } else if ((e.domande?.length ?? 0) > 0) {
    testa = `${inizio}, with this copy's work held back for the questions below.`;
  } else if (e.righeRiportate > 0) {
    testa = `${inizio}, with nothing of this copy's work left to push: the hub file already holds it.`;
  }
  if ((e.rinumerati?.length ?? 0) + (e.unite?.length ?? 0) === 0) return testa;
  return `${testa} Where another copy had made the same key, this copy's rows were settled as a pull settles them:`;
}

/**
 * A field's value as people read it: on a reference, the row it names ("Column «Doing»"), not its global id; a state
 * or a flag as the row's own screen shows it.
 */
export const valoreMostrato = (entity: string, campo: string, valore: unknown, riferimento?: RigaNominata) =>
  riferimento ? nomeRiga(riferimento) : valoreCampo(entity, campo, valore);

/**
 * A row this copy had left out of its pulls, as the re-join took it from the hub file, one line per field:
 * "WBS 1 · Pila · Budget (BAC): now 9.000 € — this copy had left it out".
 */
export function testiPresaDalHub(r: RigaAnteprima): string[] {
  const nome = nomeRiga(r);
  if (r.eliminata) return [`${nome}: deleted on another copy — this copy had left it out`];
  const righe = r.campi.map(
    (c) =>
      `${nome} · ${nomeCampo(r.entity, c.campo)}: now ` +
      `${valoreMostrato(r.entity, c.campo, c.valoreDopo, c.riferimentoDopo)} — this copy had left it out`,
  );
  return r.eNuova ? [`${nome}: made on another copy, now here too — this copy had left it out`] : righe;
}

/**
 * What the re-join did not decide, as it stands: "Task 1 · Scavo c2 · Name: yours «Scavo c1», the hub now holds
 * «Scavo c2» — your next pull preview asks which to keep". Only what is known is said: the hub may hold a newer value,
 * or an older one put back from a backup.
 */
export function testoDomandaRipartenza(c: Conflitto): string {
  const t = c.tipo;
  if (t.tipo === "campoDiverso") {
    const mio = valoreMostrato(c.entity, t.campo, t.valoreMio, t.riferimentoMio);
    const loro = valoreMostrato(c.entity, t.campo, t.valoreLoro, t.riferimentoLoro);
    return (
      `${nomeRiga(c)} · ${nomeCampo(c.entity, t.campo)}: yours «${mio}», the hub now holds «${loro}» — your next ` +
      "pull preview asks which to keep"
    );
  }
  if (t.tipo !== "eliminaVsModifica") return nomeRiga(c);
  const sotto = (t.dipendenti ?? []).map(nomeRiga).join(", ");
  if (t.latoElimina === "mio") {
    const loro = sotto ? `the hub holds rows added or changed under it: ${sotto}` : "the hub holds it changed";
    return `${nomeRiga(c)}: you deleted it, ${loro} — your next pull preview asks whether to delete it`;
  }
  const mio = sotto ? `you added or changed under it: ${sotto}` : "you changed it";
  return `${nomeRiga(c)}: the hub no longer holds it, ${mio} — your next pull preview asks whether to bring it back`;
}

/** The notice of an apply that only answered the re-join's questions: what the next push will do. */
export function notificaSoloScelte(commitInAttesa: number): string {
  return commitInAttesa > 0
    ? "Sides chosen — push to send what you kept"
    : "Sides chosen — nothing to push: this copy holds the hub's side";
}
