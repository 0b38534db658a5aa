// Rows of the grid's test page: a plan of the given size with the task list's columns, made up but plausible.

export interface RigaProva {
  id: string;
  uid: string;
  wbs: string;
  nome: string;
  predecessori: string;
  durataGiorni: number;
  inizioPianificato: string | null;
  finePianificata: string | null;
  bac: number;
  ac: number;
  cpi: number | null;
  cpiLight: string;
  spiLight: string;
  critico: boolean;
  milestone: boolean;
}

const LAVORI = ["Scavo", "Fondazioni", "Muratura", "Impianti", "Collaudo", "Tetto", "Serramenti", "Finiture"];

function giorno(n: number): string {
  return new Date(Date.UTC(2025, 0, 6) + n * 86400000).toISOString().slice(0, 10);
}

function luce(indice: number | null): string {
  if (indice === null) return "nd";
  return indice >= 0.95 ? "verde" : indice >= 0.85 ? "giallo" : "rosso";
}

/** A deterministic plan: the same n always gives the same rows, so the test can reason about them. */
export function righeProva(n: number): RigaProva[] {
  return Array.from({ length: n }, (_, i) => {
    const k = i + 1;
    const bac = ((k * 7919) % 100000) + 500;
    const cpi = k % 13 === 0 ? null : 0.7 + ((k * 31) % 50) / 100;
    return {
      id: String(k),
      uid: String(k),
      wbs: `${1 + (i % 9)}.${1 + ((i >> 3) % 12)}`,
      nome: `${LAVORI[i % LAVORI.length]} ${k}`,
      predecessori: k > 1 && k % 4 !== 0 ? String(k - 1) : "",
      durataGiorni: 1 + (k % 20),
      inizioPianificato: k % 50 === 0 ? null : giorno(i % 700),
      finePianificata: k % 50 === 0 ? null : giorno((i % 700) + (k % 20)),
      bac,
      ac: Math.round(bac * 0.4),
      cpi,
      cpiLight: luce(cpi),
      spiLight: luce(cpi === null ? null : 1.9 - cpi),
      critico: k % 10 === 0,
      milestone: k % 97 === 0,
    };
  });
}
