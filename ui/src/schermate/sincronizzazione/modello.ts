// The synchronisation screen's data and the rules that turn a preview and the user's choices into the arguments of
// the apply: kept apart from the components so they are tested on their own.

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

export type TipoConflitto =
  | { tipo: "campoDiverso"; campo: string; valoreMio: unknown; valoreLoro: unknown }
  | { tipo: "eliminaVsModifica"; latoElimina: "mio" | "loro" }
  | { tipo: "rigaIntera"; campiSovrapposti: string[] }
  | { tipo: "chiaveNaturale"; campi: string[]; globalUidLocale: string };

export interface Conflitto {
  entity: string;
  entityGlobalUid: string;
  tipo: TipoConflitto;
}

export interface CampoModificato {
  campo: string;
  valorePrima: unknown;
  valoreDopo: unknown;
}

export interface RigaAnteprima {
  entity: string;
  entityGlobalUid: string;
  eNuova: boolean;
  eliminata: boolean;
  campi: CampoModificato[];
  inConflitto: boolean;
}

export interface AnteprimaPull {
  pacchetti: number;
  righe: RigaAnteprima[];
  conflitti: Conflitto[];
}

export interface EsitoPull {
  pacchettiApplicati: number;
  nuovaRevisione: number | null;
  conflitti: Conflitto[];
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

/** The conflicts whose row the user did not exclude. */
export function conflittiInclusi(a: AnteprimaPull, esclusi: ReadonlySet<string>): Conflitto[] {
  return a.conflitti.filter((c) => !esclusi.has(chiaveRiga(c)));
}

export function sceltaCompleta(a: AnteprimaPull, esclusi: ReadonlySet<string>, scelte: ReadonlyMap<string, Lato>) {
  return conflittiInclusi(a, esclusi).every((c) => scelte.has(chiaveConflitto(c)));
}

/** The two lists the apply sends: the excluded rows, and one resolution per included conflict. */
export function argomentiApplica(a: AnteprimaPull, esclusi: ReadonlySet<string>, scelte: ReadonlyMap<string, Lato>) {
  const escludi = a.righe
    .filter((r) => esclusi.has(chiaveRiga(r)))
    .map((r) => ({ entity: r.entity, entityGlobalUid: r.entityGlobalUid }));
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
  let testo =
    `${n}${plurale(n, " entity", " entities")} would change from ${a.pacchetti}` +
    `${plurale(a.pacchetti, " package", " packages")}. Nothing has been applied yet. Every row is accepted by ` +
    "default — uncheck the ones you don't want yet.";
  if (a.conflitti.length > 0) testo += " Conflicts (highlighted) also need a side chosen, unless excluded.";
  return testo;
}

export function promemoriaNonSalvate(n: number): string {
  return (
    `${n}${plurale(n, " change", " changes")} not saved in a version yet — only saved versions can be pushed. ` +
    "Go to Version history to save one."
  );
}
