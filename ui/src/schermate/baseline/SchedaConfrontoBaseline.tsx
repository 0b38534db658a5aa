import { useMemo, useState } from "react";
import { CampoEtichettato } from "@/componenti/Sezione";
import { unisciClassi } from "@/componenti/classi";
import { stileCampo } from "@/componenti/stili";
import { formatoEuroIntero, formatoNumero2, TRATTINO } from "@/formati/numeri";
import { GrigliaDati, TABELLE_GRIGLIA, type ColonnaGriglia } from "@/griglia";
import { usaComandoConArgomenti } from "@/ponte/hooks";
import { coloreDeltaPct } from "./calcoli";
import type { ContestoBaseline } from "./SchermataBaselineCr";
import type { RigaConfronto } from "./tipi";

type RigaGriglia = RigaConfronto & { id: string };

const euro = (chiave: "costoA" | "costoB" | "deltaCosto", header: string): ColonnaGriglia<RigaGriglia> => ({
  id: chiave,
  accessorKey: chiave,
  header,
  size: 120,
  meta: { align: "right" },
  cell: ({ row }) => formatoEuroIntero(row.original[chiave]),
});
const giorni = (chiave: "deltaDurata" | "deltaInizio" | "deltaFine", header: string): ColonnaGriglia<RigaGriglia> => ({
  id: chiave,
  accessorKey: chiave,
  header,
  size: 120,
  meta: { align: "right" },
  cell: ({ row }) => row.original[chiave] ?? TRATTINO,
});

const COLONNE: ColonnaGriglia<RigaGriglia>[] = [
  { id: "codice", accessorKey: "codice", header: "WBS", size: 80 },
  { id: "nome", accessorKey: "nome", header: "Name", size: 200 },
  euro("costoA", "Cost A"),
  euro("costoB", "Cost B"),
  euro("deltaCosto", "Δ cost"),
  {
    id: "deltaCostoPct",
    accessorKey: "deltaCostoPct",
    header: "Δ %",
    size: 90,
    meta: { align: "right" },
    cell: ({ row }) => {
      const v = row.original.deltaCostoPct;
      return v === null ? TRATTINO : <span className={coloreDeltaPct(v)}>{formatoNumero2(v)}%</span>;
    },
  },
  giorni("deltaDurata", "Δ duration (d)"),
  giorni("deltaInizio", "Δ start (d)"),
  giorni("deltaFine", "Δ finish (d)"),
];

/** Two baselines side by side, node by node of the WBS. */
export function SchedaConfrontoBaseline({ ctx }: { ctx: ContestoBaseline }) {
  const { percorso, governance } = ctx;
  const [a, setA] = useState("");
  const [b, setB] = useState("");
  const argomenti = a !== "" && b !== "" ? { baselineA: Number(a), baselineB: Number(b) } : null;
  const [righe] = usaComandoConArgomenti<RigaConfronto[]>("confronta_baseline", percorso, argomenti);
  const dati = useMemo(() => (righe ?? []).map((r) => ({ ...r, id: r.codice })), [righe]);

  const scelta = (etichetta: string, valore: string, cambia: (v: string) => void) => (
    <CampoEtichettato etichetta={etichetta}>
      <select value={valore} onChange={(e) => cambia(e.target.value)} className={unisciClassi(stileCampo, "w-64")}>
        <option value="">— choose —</option>
        {governance.baseline.map((x) => (
          <option key={x.id} value={String(x.id)}>
            {x.nome}
          </option>
        ))}
      </select>
    </CampoEtichettato>
  );

  return (
    <div className="flex flex-col gap-3 p-4">
      <div className="flex flex-wrap items-end gap-4">
        {scelta("Baseline A", a, setA)}
        {scelta("Baseline B", b, setB)}
      </div>
      {argomenti === null ? (
        <p className="text-sm text-muted-foreground">Choose two baselines to compare them by WBS.</p>
      ) : (
        <div className="h-[480px]">
          <GrigliaDati<RigaGriglia> {...TABELLE_GRIGLIA["confronto-baseline"]} columns={COLONNE} data={dati} />
        </div>
      )}
    </div>
  );
}
