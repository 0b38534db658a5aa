import { Trash2 } from "lucide-react";
import { ConSuggerimentoPigro } from "@/componenti/Tooltip";
import { formatoEuroIntero, formatoNumero2, TRATTINO } from "@/formati/numeri";
import type { ColonnaGriglia } from "@/griglia";
import type { RigaGrigliaTask } from "./righeTask";
import { ValoreConLuce } from "@/schermate/analisi";

export interface AzioniColonneTask {
  critico: (riga: RigaGrigliaTask, valore: boolean) => void;
  milestone: (riga: RigaGrigliaTask, valore: boolean) => void;
  elimina: (riga: RigaGrigliaTask) => void;
}

const trattino = (v: string | number | null | undefined) => (v === null || v === undefined || v === "" ? TRATTINO : String(v));
const destra = { align: "right" as const };
const euro = (id: "bac" | "pv" | "ev" | "ac" | "cv" | "sv", header: string): ColonnaGriglia<RigaGrigliaTask> => ({
  id,
  accessorKey: id,
  header,
  meta: destra,
  cell: ({ row }) => formatoEuroIntero(row.original[id]),
});

/** The task grid's columns; the actions must keep their identity, or the grid would rebuild every cell. */
export function creaColonneTask(azioni: AzioniColonneTask): ColonnaGriglia<RigaGrigliaTask>[] {
  return [
    { id: "uid", accessorKey: "uid", header: "UID", size: 70 },
    { id: "wbs", accessorKey: "wbs", header: "WBS", size: 80, meta: { editable: true } },
    {
      id: "nome",
      accessorKey: "nome",
      header: "Name",
      size: 220,
      meta: { editable: true, customDisplay: true },
      cell: ({ row }) => (
        <span
          title={row.original.nome}
          className={row.original.riepilogo ? "font-semibold" : undefined}
          style={{ paddingLeft: row.original.livello * 16 }}
        >
          {row.original.nome}
        </span>
      ),
    },
    { id: "padreUid", accessorKey: "padreUid", header: "Parent (UID)", size: 90, meta: { editable: true } },
    { id: "predecessori", accessorKey: "predecessori", header: "Predecessors", size: 120, meta: { editable: true } },
    { id: "durataGiorni", accessorKey: "durataGiorni", header: "Duration (d)", size: 100, meta: { editable: true, align: "right" } },
    { id: "kanbanBoardNome", accessorKey: "kanbanBoardNome", header: "Kanban board", cell: ({ getValue }) => trattino(getValue()) },
    { id: "metodoEv", accessorKey: "metodoEv", header: "EV method", cell: ({ getValue }) => trattino(getValue()) },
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
    { id: "inizioBaseline", accessorKey: "inizioBaseline", header: "Baseline start", cell: ({ getValue }) => trattino(getValue()) },
    { id: "fineBaseline", accessorKey: "fineBaseline", header: "Baseline finish", cell: ({ getValue }) => trattino(getValue()) },
    {
      id: "deltaFineGiorni",
      accessorKey: "deltaFineGiorni",
      header: "Δ finish (d)",
      meta: destra,
      cell: ({ row }) => {
        const d = row.original.deltaFineGiorni;
        return d === null ? TRATTINO : d > 0 ? `+${d}` : String(d);
      },
    },
    {
      id: "pctReale",
      accessorKey: "pctReale",
      header: "% actual",
      meta: destra,
      cell: ({ row }) => (row.original.pctReale === null ? TRATTINO : `${formatoNumero2(row.original.pctReale * 100)}%`),
    },
    euro("bac", "BAC"),
    euro("pv", "PV"),
    euro("ev", "EV"),
    euro("ac", "AC"),
    euro("cv", "CV"),
    euro("sv", "SV"),
    {
      id: "cpi",
      accessorKey: "cpi",
      header: "CPI",
      meta: destra,
      cell: ({ row }) => <ValoreConLuce valore={row.original.cpi} luce={row.original.cpiLight} pigro />,
    },
    {
      id: "spi",
      accessorKey: "spi",
      header: "SPI",
      meta: destra,
      cell: ({ row }) => <ValoreConLuce valore={row.original.spi} luce={row.original.spiLight} pigro />,
    },
    { id: "floatDays", accessorKey: "floatDays", header: "Float", meta: destra, cell: ({ getValue }) => trattino(getValue()) },
    {
      id: "critico",
      accessorKey: "critico",
      header: "Critical",
      size: 80,
      cell: ({ row }) => (
        <ConSuggerimentoPigro testo="Critical task (shown in red in the Gantt)">
          <input
            type="checkbox"
            aria-label={`Critical ${row.original.uid}`}
            checked={row.original.critico}
            onChange={(e) => azioni.critico(row.original, e.target.checked)}
            className="size-4 accent-semaforo-rosso"
          />
        </ConSuggerimentoPigro>
      ),
    },
    {
      id: "milestone",
      accessorKey: "milestone",
      header: "Milestone",
      size: 90,
      cell: ({ row }) => (
        <input
          type="checkbox"
          aria-label={`Milestone ${row.original.uid}`}
          checked={row.original.milestone}
          onChange={(e) => azioni.milestone(row.original, e.target.checked)}
          className="size-4"
        />
      ),
    },
    {
      id: "azioni",
      header: "",
      size: 50,
      enableSorting: false,
      enableColumnFilter: false,
      meta: { filterable: false },
      cell: ({ row }) => (
        <button
          type="button"
          aria-label={`Delete task ${row.original.uid}`}
          title={`Delete task ${row.original.uid}`}
          onClick={() => azioni.elimina(row.original)}
          className="inline-flex size-6 items-center justify-center rounded-sm text-muted-foreground hover:bg-destructive/10 hover:text-destructive"
        >
          <Trash2 className="size-4" />
        </button>
      ),
    },
  ];
}
