import { useCallback, useMemo, useRef, useState, type FormEvent } from "react";
import { CampoNumero } from "@/formati/CampoNumero";
import { numeroDaTesto } from "@/formati/numeroDigitato";
import { Plus, TriangleAlert } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, MessaggioSchermata, Sezione } from "@/componenti/Sezione";
import { allineatoAiCampi, stileCampo } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { formatoEuroIntero, TRATTINO } from "@/formati/numeri";
import { GrigliaDati, TABELLE_GRIGLIA, type ColonnaGriglia } from "@/griglia";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { righeRisorse, rilieviTariffe, type RigaGrigliaRisorsa } from "./costiRisorse";
import { leggiCellaNumero } from "./letturaNumeri";
import type { Elenco, RigaAssegnazione, RigaRisorsa, RigaTaskEvm } from "./tipi";

export const MESSAGGIO_IMPORTO_ORARIO = "Enter an amount in euros per hour (e.g. 45 or 45,50), or clear the cell.";

const destra = { align: "right" as const };
const COLONNE: ColonnaGriglia<RigaGrigliaRisorsa>[] = [
  { id: "nome", accessorKey: "nome", header: "Name", size: 180 },
  { id: "tipo", accessorKey: "tipo", header: "Type", cell: ({ getValue }) => getValue() ?? TRATTINO },
  {
    id: "tariffa",
    accessorKey: "tariffa",
    header: "Imported rate",
    meta: { editable: true, customDisplay: true, align: "right" },
    cell: ({ row }) => formatoEuroIntero(row.original.tariffa),
  },
  {
    id: "costoOrarioReale",
    accessorKey: "costoOrarioReale",
    header: "Real hourly cost",
    meta: { editable: true, customDisplay: true, align: "right" },
    cell: ({ row }) => formatoEuroIntero(row.original.costoOrarioReale),
  },
  { id: "fonte", accessorKey: "fonte", header: "Rate source", size: 150 },
  { id: "task", accessorKey: "task", header: "Tasks", meta: destra },
  {
    id: "costoPianificato",
    accessorKey: "costoPianificato",
    header: "Planned cost",
    meta: destra,
    cell: ({ row }) => formatoEuroIntero(row.original.costoPianificato),
  },
];

/** What a rate cell sends: the command and its arguments, or null when the text is no amount (nothing is sent). */
export function modificaTariffa(id: number, colonna: string, testo: string) {
  if (colonna !== "tariffa" && colonna !== "costoOrarioReale") return undefined;
  const lettura = leggiCellaNumero(testo);
  if (lettura.tipo === "non-numero") return null;
  const valore = lettura.tipo === "vuota" ? null : lettura.valore;
  return colonna === "tariffa"
    ? { comando: "imposta_tariffa", argomenti: { id, tariffa: valore }, errore: "Rate not saved" }
    : { comando: "imposta_costo_reale", argomenti: { id, costo: valore }, errore: "Real cost not saved" };
}

const VUOTO = { nome: "", tipo: "lavoro", tariffa: "", straordinario: "" };
const importo = (testo: string, etichetta: string) => numeroDaTesto(testo, null, etichetta);

function FormNuovaRisorsa({ percorso, onCreata }: { percorso: string; onCreata: () => Promise<void> }) {
  const [m, setM] = useState(VUOTO);
  const crea = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (!moduloAccettabile(e.currentTarget, "Resource not created")) return;
    const fatto = await eseguiAzione(
      "Resource not created",
      () =>
        invocaComando(percorso, "crea_risorsa", {
          nome: m.nome,
          tipo: m.tipo === "" ? null : m.tipo,
          tariffa: importo(m.tariffa, "Rate (€/h)"),
          tariffaStraordinario: importo(m.straordinario, "Overtime (€/h)"),
        }),
      "Resource created",
    );
    if (!fatto) return;
    setM(VUOTO);
    await onCreata();
  };
  const numero = (chiave: "tariffa" | "straordinario", etichetta: string) => (
    <CampoEtichettato etichetta={etichetta}>
      <CampoNumero min={0} step={0.01} value={m[chiave]} onChange={(v) => setM({ ...m, [chiave]: v })} className={`${stileCampo} text-right tabular-num`} />
    </CampoEtichettato>
  );
  return (
    <Sezione titolo="New resource">
      <form noValidate onSubmit={crea} className="grid grid-cols-2 items-start gap-3 lg:grid-cols-[minmax(12rem,2fr)_10rem_9rem_9rem_auto]">
        <CampoEtichettato etichetta="Name">
          <input required type="text" value={m.nome} onChange={(e) => setM({ ...m, nome: e.target.value })} className={stileCampo} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="Type">
          <input type="text" value={m.tipo} onChange={(e) => setM({ ...m, tipo: e.target.value })} className={stileCampo} />
        </CampoEtichettato>
        {numero("tariffa", "Rate (€/h)")}
        {numero("straordinario", "Overtime (€/h)")}
        <Button type="submit" className={allineatoAiCampi}>
          <Plus />
          New resource
        </Button>
      </form>
    </Sezione>
  );
}

/** Resources with their rates and planned cost; the rates are edited in place. */
export function SchedaRisorse({
  percorso,
  task: [tasks],
  risorse: [risorse, ricarica],
  assegnazioni: [assegnazioni],
}: {
  percorso: string;
  task: Elenco<RigaTaskEvm>;
  risorse: Elenco<RigaRisorsa>;
  assegnazioni: Elenco<RigaAssegnazione>;
}) {

  const righe = useMemo(() => righeRisorse(risorse ?? [], assegnazioni ?? [], tasks ?? []), [risorse, assegnazioni, tasks]);
  const rilievi = useMemo(() => rilieviTariffe(risorse ?? []), [risorse]);

  const attuale = useRef({ percorso, ricarica });
  attuale.current = { percorso, ricarica };
  const modifica = useCallback((rowId: string, colonna: string, testo: string) => {
    const m = modificaTariffa(Number(rowId), colonna, testo);
    if (m === undefined) return;
    if (m === null) {
      mostraErrore(colonna === "tariffa" ? "Rate not saved" : "Real cost not saved", MESSAGGIO_IMPORTO_ORARIO);
      return;
    }
    void (async () => {
      const { percorso: p, ricarica: r } = attuale.current;
      if (await eseguiAzione(m.errore, () => invocaComando(p, m.comando, m.argomenti))) await r();
    })();
  }, []);

  if (!risorse) return <MessaggioSchermata messaggio="Loading…" />;
  return (
    <div className="flex flex-col">
      {rilievi.length > 0 && (
        <ul
          aria-label="Rate findings"
          className="mx-4 mt-4 flex flex-col gap-1 rounded-md border border-semaforo-giallo/40 bg-semaforo-giallo/10 px-3 py-2 text-sm"
        >
          {rilievi.map((r, i) => (
            <li key={i} className="flex items-start gap-2">
              <TriangleAlert aria-hidden="true" className="mt-0.5 size-4 shrink-0 text-semaforo-giallo" />
              {r}
            </li>
          ))}
        </ul>
      )}
      <div className="h-[480px] px-4 pt-4 pb-4">
        <GrigliaDati<RigaGrigliaRisorsa> {...TABELLE_GRIGLIA.risorse} columns={COLONNE} data={righe} onCellEdit={modifica} />
      </div>
      <FormNuovaRisorsa percorso={percorso} onCreata={ricarica} />
    </div>
  );
}
