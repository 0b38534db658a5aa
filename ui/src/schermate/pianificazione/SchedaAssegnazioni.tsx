import { useCallback, useMemo, useRef, useState, type FormEvent } from "react";
import { CampoNumero } from "@/formati/CampoNumero";
import { numeroDaTesto } from "@/formati/numeroDigitato";
import { Trash2, UserPlus } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, MessaggioSchermata, Sezione } from "@/componenti/Sezione";
import { allineatoAiCampi, stileCampo } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { formatoEuroIntero, formatoNumero, TRATTINO } from "@/formati/numeri";
import { GrigliaDati, TABELLE_GRIGLIA, type ColonnaGriglia } from "@/griglia";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { righeAssegnazioni, type RigaGrigliaAssegnazione } from "./costiRisorse";
import { leggiPercentuale } from "./letturaNumeri";
import type { Elenco, RigaAssegnazione, RigaRisorsa, RigaTaskEvm } from "./tipi";

export const MESSAGGIO_PERCENTUALE = "Enter a percentage greater than 0 (e.g. 50 or 100).";


function creaColonne(rimuovi: (riga: RigaGrigliaAssegnazione) => void): ColonnaGriglia<RigaGrigliaAssegnazione>[] {
  return [
    { id: "taskUid", accessorKey: "taskUid", header: "UID", size: 70 },
    { id: "taskNome", accessorKey: "taskNome", header: "Task", size: 200 },
    { id: "risorsaNome", accessorKey: "risorsaNome", header: "Resource", size: 160 },
    { id: "percentuale", accessorKey: "percentuale", header: "Hours on task (%)", size: 140, meta: { editable: true, align: "right" } },
    {
      id: "orePianificate",
      accessorKey: "orePianificate",
      header: "Planned hours",
      meta: { align: "right" },
      cell: ({ row }) => (row.original.orePianificate === null ? TRATTINO : formatoNumero(row.original.orePianificate, 2)),
    },
    {
      id: "costoPianificato",
      accessorKey: "costoPianificato",
      header: "Planned cost",
      meta: { align: "right" },
      cell: ({ row }) => formatoEuroIntero(row.original.costoPianificato),
    },
    {
      id: "azioni",
      header: "",
      size: 60,
      enableSorting: false,
      enableColumnFilter: false,
      meta: { filterable: false },
      cell: ({ row }) => (
        <button
          type="button"
          aria-label={`Remove assignment ${row.original.id}`}
          title={`Remove assignment ${row.original.id}`}
          onClick={() => rimuovi(row.original)}
          className="inline-flex size-6 items-center justify-center rounded-sm text-muted-foreground hover:bg-destructive/10 hover:text-destructive"
        >
          <Trash2 className="size-4" />
        </button>
      ),
    },
  ];
}

function FormNuovaAssegnazione({
  percorso,
  tasks,
  risorse,
  onCreata,
}: {
  percorso: string;
  tasks: readonly RigaTaskEvm[];
  risorse: readonly RigaRisorsa[];
  onCreata: () => Promise<void>;
}) {
  const [taskUid, setTaskUid] = useState("");
  const [risorsaId, setRisorsaId] = useState("");
  const [percentuale, setPercentuale] = useState("100");
  const assegna = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // A whole percentage from 1 to 1000: "50,5" is refused here, never sent as units 0.505.
    if (!moduloAccettabile(e.currentTarget, "Assignment not created")) return;
    const fatto = await eseguiAzione(
      "Assignment not created",
      () =>
        invocaComando(percorso, "crea_assegnazione", {
          taskUid,
          risorsaId: Number(risorsaId),
          unita: (numeroDaTesto(percentuale, 0, "Hours on task (%)") as number) / 100,
        }),
      "Resource assigned",
    );
    if (fatto) await onCreata();
  };
  return (
    <Sezione titolo="New assignment">
      <form noValidate onSubmit={assegna} className="grid grid-cols-1 items-start gap-3 md:grid-cols-[minmax(14rem,2fr)_minmax(10rem,1fr)_9rem_auto]">
        <CampoEtichettato etichetta="Task">
          <select required value={taskUid} onChange={(e) => setTaskUid(e.target.value)} className={stileCampo}>
            <option value="">— choose —</option>
            {tasks.map((t) => (
              <option key={t.id} value={t.uid}>
                {t.uid} · {t.nome}
              </option>
            ))}
          </select>
        </CampoEtichettato>
        <CampoEtichettato etichetta="Resource">
          <select required value={risorsaId} onChange={(e) => setRisorsaId(e.target.value)} className={stileCampo}>
            <option value="">— choose —</option>
            {risorse.map((r) => (
              <option key={r.id} value={String(r.id)}>
                {r.nome}
              </option>
            ))}
          </select>
        </CampoEtichettato>
        <CampoEtichettato etichetta="Hours on task (%)">
          <CampoNumero required min={1} max={1000} step={1} value={percentuale} onChange={setPercentuale} className={`${stileCampo} text-right tabular-num`} />
        </CampoEtichettato>
        <Button type="submit" className={allineatoAiCampi}>
          <UserPlus />
          Assign
        </Button>
      </form>
      <p className="mt-3 text-xs text-muted-foreground">
        Actual hours/cost columns aren't available yet; each task's AC is entered in the Progress screen.
      </p>
    </Sezione>
  );
}

/** Assignments with their planned hours and cost; the share of hours is edited in place. */
export function SchedaAssegnazioni({
  percorso,
  task: [tasks],
  risorse: [risorse, ricaricaRisorse],
  assegnazioni: [assegnazioni, ricaricaAssegnazioni],
}: {
  percorso: string;
  task: Elenco<RigaTaskEvm>;
  risorse: Elenco<RigaRisorsa>;
  assegnazioni: Elenco<RigaAssegnazione>;
}) {

  const righe = useMemo(
    () => righeAssegnazioni(assegnazioni ?? [], risorse ?? [], tasks ?? []),
    [assegnazioni, risorse, tasks],
  );

  const attuale = useRef({ percorso, ricaricaAssegnazioni, ricaricaRisorse });
  attuale.current = { percorso, ricaricaAssegnazioni, ricaricaRisorse };

  const modifica = useCallback((rowId: string, colonna: string, testo: string) => {
    if (colonna !== "percentuale") return;
    const valore = leggiPercentuale(testo);
    if (valore === null) {
      mostraErrore("Hours % not saved", MESSAGGIO_PERCENTUALE);
      return;
    }
    void (async () => {
      const { percorso: p, ricaricaAssegnazioni: r } = attuale.current;
      const fatto = await eseguiAzione("Hours % not saved", () =>
        invocaComando(p, "imposta_unita_assegnazione", { id: Number(rowId), unita: valore / 100 }),
      );
      if (fatto) await r();
    })();
  }, []);

  const colonne = useMemo(
    () =>
      creaColonne((riga) =>
        void (async () => {
          const { percorso: p, ricaricaAssegnazioni: ra, ricaricaRisorse: rr } = attuale.current;
          const fatto = await eseguiAzione(
            "Assignment not removed",
            () => invocaComando(p, "elimina_assegnazione", { id: Number(riga.id) }),
            "Assignment removed",
          );
          if (fatto) await Promise.all([ra(), rr()]);
        })(),
      ),
    [],
  );

  if (!assegnazioni || !risorse) return <MessaggioSchermata messaggio="Loading…" />;
  return (
    <div className="flex flex-col">
      <div className="h-[480px] p-4">
        <GrigliaDati<RigaGrigliaAssegnazione> {...TABELLE_GRIGLIA.assegnazioni} columns={colonne} data={righe} onCellEdit={modifica} />
      </div>
      <FormNuovaAssegnazione
        percorso={percorso}
        tasks={tasks ?? []}
        risorse={risorse}
        onCreata={async () => {
          await Promise.all([ricaricaAssegnazioni(), ricaricaRisorse()]);
        }}
      />
    </div>
  );
}
