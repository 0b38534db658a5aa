// The WBS screen's tree: nodes under their parent code, numeric code order, the rows a filter or mode shows.
import type { RigaWbs } from "./tipi";
import type { EvmMeasures, EvmResult, TrafficLight } from "@orvana/engine";

export interface IndiciNodo {
  input: EvmMeasures;
  output: EvmResult;
}

export interface AlberoWbs {
  nodo: RigaWbs;
  figli: AlberoWbs[];
}

export interface RigaAlberoWbs {
  nodo: RigaWbs;
  profondita: number;
  haFigli: boolean;
}

/**
 * Codes compared segment by segment as numbers, a missing segment counting 0; a segment that is not a number ends
 * the comparison as "equal", so such codes keep the list's (text) order under the stable sort.
 */
export function confrontaCodiciNumerici(a: string, b: string): number {
  const sa = a.split(".");
  const sb = b.split(".");
  const n = Math.max(sa.length, sb.length);
  for (let i = 0; i < n; i++) {
    const x = i < sa.length ? Number(sa[i]) : 0;
    const y = i < sb.length ? Number(sb[i]) : 0;
    if (Number.isNaN(x) || Number.isNaN(y) || (i < sa.length && sa[i].trim() === "") || (i < sb.length && sb[i].trim() === "")) return 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

/** Every node under the node of its parent code when that one is visible, else a root; each level sorted. */
export function costruisciAlberoWbs(nodi: readonly RigaWbs[]): AlberoWbs[] {
  const voci = new Map<string, AlberoWbs>();
  for (const nodo of nodi) if (!voci.has(nodo.codice)) voci.set(nodo.codice, { nodo, figli: [] });
  const radici: AlberoWbs[] = [];
  for (const nodo of nodi) {
    const voce = voci.get(nodo.codice)!;
    if (voce.nodo !== nodo) continue;
    const padre = nodo.genitore === null ? undefined : voci.get(nodo.genitore);
    if (padre && padre !== voce) padre.figli.push(voce);
    else radici.push(voce);
  }
  const ordina = (lista: AlberoWbs[]) => {
    lista.sort((x, y) => confrontaCodiciNumerici(x.nodo.codice, y.nodo.codice));
    for (const v of lista) ordina(v.figli);
  };
  ordina(radici);
  return radici;
}

/** Depth-first rows, descending only into expanded nodes. */
export function appiattisciAlberoWbs(alberi: readonly AlberoWbs[], espansi: ReadonlySet<string>): RigaAlberoWbs[] {
  const righe: RigaAlberoWbs[] = [];
  const visita = (lista: readonly AlberoWbs[], profondita: number) => {
    for (const v of lista) {
      const haFigli = v.figli.length > 0;
      righe.push({ nodo: v.nodo, profondita, haFigli });
      if (haFigli && espansi.has(v.nodo.codice)) visita(v.figli, profondita + 1);
    }
  };
  visita(alberi, 0);
  return righe;
}

/** At start every parent is expanded: the whole tree shows. */
export function espansiPredefiniti(nodi: readonly RigaWbs[]): Set<string> {
  return new Set(nodi.flatMap((n) => (n.genitore === null ? [] : [n.genitore])));
}

const RANGO: Record<TrafficLight, number> = { rosso: 0, giallo: 1, nd: 2, verde: 3 };

/** The worse of two lights: red below yellow below n/a below green. */
export function lucePeggiore(a: TrafficLight, b: TrafficLight): TrafficLight {
  return RANGO[a] <= RANGO[b] ? a : b;
}

const fuoriSoglia = (l: TrafficLight) => l === "rosso" || l === "giallo";

export interface OpzioniRigheWbs {
  livelloMassimo: number | null;
  soloFuoriSoglia: boolean;
  perScostamento: boolean;
}

/** The rows the table shows, by mode, level and filter. */
export function righeWbsMostrate(
  alberi: readonly AlberoWbs[],
  nodi: readonly RigaWbs[],
  espansi: ReadonlySet<string>,
  indici: ReadonlyMap<string, IndiciNodo>,
  { livelloMassimo, soloFuoriSoglia, perScostamento }: OpzioniRigheWbs,
): RigaAlberoWbs[] {
  let righe: RigaAlberoWbs[];
  if (perScostamento) {
    const cv = (n: RigaWbs) => Math.abs(indici.get(n.codice)?.output.cv ?? 0);
    righe = [...nodi]
      .sort((a, b) => cv(b) - cv(a))
      .map((nodo) => ({ nodo, profondita: 0, haFigli: false }));
  } else {
    righe = appiattisciAlberoWbs(alberi, espansi);
    if (livelloMassimo !== null) righe = righe.filter((r) => r.profondita < livelloMassimo);
  }
  if (soloFuoriSoglia) {
    righe = righe.filter((r) => {
      const o = indici.get(r.nodo.codice)?.output;
      return !o || fuoriSoglia(o.cpiLight) || fuoriSoglia(o.spiLight);
    });
  }
  return righe;
}

/** The visible nodes below a code. */
export function contaSottonodi(codice: string, nodi: readonly RigaWbs[]): number {
  return nodi.filter((n) => n.codice.startsWith(`${codice}.`)).length;
}

/** The parent code of a code: everything before its last point, or null for a top-level code. */
export function codicePadre(codice: string): string | null {
  const i = codice.lastIndexOf(".");
  return i < 0 ? null : codice.slice(0, i);
}
