// The grid's test page (test build only): 10,000 rows of a task list, with an owner that applies every edit to
// its rows as a screen would after reloading. It reports what the browser test measures through window.provaGriglia.
import { StrictMode, useCallback, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "@/stile.css";
import { TooltipProvider } from "@/componenti";
import { formatoEuroIntero, formatoNumero2 } from "@/formati";
import { GrigliaDati, TABELLE_GRIGLIA, type ColonnaGriglia } from "@/griglia";
import { righeProva, type RigaProva } from "./righe";

interface StatoProva {
  primoRenderMs?: number;
  modifiche: [string, string, string][];
}

declare global {
  interface Window {
    provaGriglia: StatoProva;
  }
}

const RIGHE = Number(new URLSearchParams(location.search).get("righe") ?? 10000);
const DATI = righeProva(RIGHE);
const inizio = performance.now();
window.provaGriglia = { modifiche: [] };

const COLONNE: ColonnaGriglia<RigaProva>[] = [
  { id: "uid", accessorKey: "uid", header: "UID", size: 70 },
  { id: "wbs", accessorKey: "wbs", header: "WBS", size: 80, meta: { editable: true } },
  { id: "nome", accessorKey: "nome", header: "Name", size: 220, meta: { editable: true } },
  { id: "predecessori", accessorKey: "predecessori", header: "Predecessors", size: 120, meta: { editable: true } },
  { id: "durataGiorni", accessorKey: "durataGiorni", header: "Duration (d)", size: 100, meta: { editable: true, align: "right" } },
  {
    id: "inizioPianificato",
    accessorKey: "inizioPianificato",
    header: "Planned start",
    meta: { editable: true, data: true, placeholder: "YYYY-MM-DD" },
  },
  {
    id: "finePianificata",
    accessorKey: "finePianificata",
    header: "Planned finish",
    meta: { editable: true, data: true, placeholder: "YYYY-MM-DD" },
  },
  { id: "bac", accessorKey: "bac", header: "BAC", meta: { align: "right" }, cell: ({ row }) => formatoEuroIntero(row.original.bac) },
  { id: "ac", accessorKey: "ac", header: "AC", meta: { align: "right" }, cell: ({ row }) => formatoEuroIntero(row.original.ac) },
  { id: "cpi", accessorKey: "cpi", header: "CPI", meta: { align: "right" }, cell: ({ row }) => formatoNumero2(row.original.cpi) },
  { id: "critico", accessorKey: "critico", header: "Critical", size: 80, cell: ({ row }) => (row.original.critico ? "yes" : "") },
];

function PaginaProvaGriglia() {
  const [righe, setRighe] = useState(DATI);

  useEffect(() => {
    requestAnimationFrame(() => {
      window.provaGriglia.primoRenderMs = performance.now() - inizio;
    });
  }, []);

  const modifica = useCallback((rowId: string, columnId: string, testo: string) => {
    window.provaGriglia.modifiche.push([rowId, columnId, testo]);
    if (!(columnId in DATI[0]) || columnId === "id" || columnId === "uid") return;
    setRighe((prima) =>
      prima.map((r) => {
        if (r.id !== rowId) return r;
        const numero = typeof r[columnId as keyof RigaProva] === "number";
        return { ...r, [columnId]: numero ? Number(testo.replace(",", ".")) : testo };
      }),
    );
  }, []);

  return (
    <TooltipProvider delayDuration={300}>
      <div className="flex h-full flex-col gap-2 bg-zona-area p-3">
        <h1 className="text-sm font-semibold">Grid test page — {RIGHE.toLocaleString("it-IT")} rows</h1>
        <div className="min-h-0 flex-1">
          <GrigliaDati<RigaProva>
            {...TABELLE_GRIGLIA["task-evm"]}
            tableId="prova-griglia"
            columns={COLONNE}
            data={righe}
            onCellEdit={modifica}
          />
        </div>
      </div>
    </TooltipProvider>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <PaginaProvaGriglia />
  </StrictMode>,
);
