import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ListOrdered } from "lucide-react";
import { Button } from "@/componenti/Button";
import { MessaggioSchermata, Riquadro } from "@/componenti/Sezione";
import { ConSuggerimento } from "@/componenti/Tooltip";
import { formatoEuroIntero, formatoNumero2 } from "@/formati/numeri";
import { misura, segna } from "@/formati/tempi";
import { GrigliaDati, TABELLE_GRIGLIA } from "@/griglia";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { dialogoChiedi } from "@/ponte/shell";
import { creaColonneTask, type AzioniColonneTask } from "./colonneTask";
import { DialogoRiordino } from "./DialogoRiordino";
import { FormNuovoTask } from "./FormNuovoTask";
import { costruisciRigheTask, modificaTask, type RigaGrigliaTask } from "./righeTask";
import type { Elenco, RigaTaskEvm } from "./tipi";
import { usaContestoEvm } from "./usaContestoEvm";
import { ValoreConLuce } from "@/schermate/analisi";

/** The question before a task is deleted. */
export function domandaEliminazioneTask(riga: Pick<RigaGrigliaTask, "uid" | "nome">): string {
  return `Delete task ${riga.uid} "${riga.nome}"? Its dependencies, assignments and progress entries are removed too.`;
}

/** The Task tab: EVM tiles, the task grid with its edits, the reorder dialog and the new-task form. */
export function SchedaTask({ percorso, task }: { percorso: string; task: Elenco<RigaTaskEvm> }) {
  const [tasks, ricarica] = task;
  const { figure, punto, codicePerimetro } = usaContestoEvm(percorso);
  const [riordino, setRiordino] = useState(false);

  const righe = useMemo(
    () => (tasks ? misura(`task grid rows (${tasks.length})`, () => costruisciRigheTask(tasks, codicePerimetro, punto)) : []),
    [tasks, codicePerimetro, punto],
  );
  const perId = useMemo(() => new Map(righe.map((r) => [r.id, r])), [righe]);
  useEffect(() => segna(`task grid committed with ${righe.length} rows`), [righe]);

  // The grid keeps its callbacks for good; they read the latest rows and path through a ref.
  const attuale = useRef({ percorso, perId, ricarica });
  attuale.current = { percorso, perId, ricarica };

  const modifica = useCallback((rowId: string, colonna: string, testo: string) => {
    void (async () => {
      const { percorso: p, perId: righePerId, ricarica: r } = attuale.current;
      const riga = righePerId.get(rowId);
      if (!riga) return;
      const m = modificaTask(riga, colonna, testo);
      if (m === null) {
        await r();
        return;
      }
      if ("errore" in m) {
        mostraErrore("Change not saved", m.errore);
        return;
      }
      if (await eseguiAzione("Change not saved", () => invocaComando(p, m.comando, m.argomenti))) await r();
    })();
  }, []);

  const colonne = useMemo(() => {
    const flag = (comando: string, campo: string, titolo: string) => (riga: RigaGrigliaTask, valore: boolean) =>
      void (async () => {
        const { percorso: p, ricarica: r } = attuale.current;
        if (await eseguiAzione(titolo, () => invocaComando(p, comando, { id: Number(riga.id), [campo]: valore }))) await r();
      })();
    const azioni: AzioniColonneTask = {
      critico: flag("task_imposta_critico", "critico", "Critical flag not saved"),
      milestone: flag("task_imposta_milestone", "milestone", "Milestone not saved"),
      elimina: (riga) =>
        void (async () => {
          const { percorso: p, ricarica: r } = attuale.current;
          if (!(await dialogoChiedi(domandaEliminazioneTask(riga), { title: "Delete task", kind: "warning" }))) return;
          const fatto = await eseguiAzione(
            "Task not deleted",
            () => invocaComando(p, "task_elimina", { id: Number(riga.id) }),
            "Task deleted",
          );
          if (fatto) await r();
        })(),
    };
    return creaColonneTask(azioni);
  }, []);

  // The grid does not wait for the monitoring series: its EVM tiles and columns fill in once the series is ready.
  if (!tasks) return <MessaggioSchermata messaggio="Loading…" />;

  return (
    <div className="flex flex-col">
      {punto && figure && (
        <div className="grid grid-cols-2 gap-3 px-4 pt-4 sm:grid-cols-4 xl:grid-cols-7">
          <Riquadro
            etichetta="BAC"
            valore={formatoEuroIntero(figure.bac)}
            nota={figure.copertura < 1 ? `${formatoNumero2(figure.copertura * 100)}% covered` : undefined}
          />
          <Riquadro etichetta="PV" valore={formatoEuroIntero(punto.pv)} />
          <Riquadro etichetta="EV" valore={formatoEuroIntero(punto.ev)} />
          <Riquadro etichetta="AC" valore={formatoEuroIntero(punto.ac)} />
          <Riquadro etichetta="CPI" valore={<ValoreConLuce valore={punto.evm.cpi} luce={punto.evm.cpiLight} />} />
          <Riquadro etichetta="SPI" valore={<ValoreConLuce valore={punto.evm.spi} luce={punto.evm.spiLight} />} />
          <Riquadro etichetta="Tasks" valore={righe.length} />
        </div>
      )}
      <div className="flex items-center justify-end px-4 pt-3">
        <ConSuggerimento testo="Change the order of the tasks; the UIDs are renumbered to match">
          {/* A disabled button takes no pointer events; the wrapper keeps the tooltip working. */}
          <span tabIndex={tasks.length < 2 ? 0 : -1}>
            <Button variant="outline" size="sm" disabled={tasks.length < 2} onClick={() => setRiordino(true)}>
              <ListOrdered />
              Reorder tasks…
            </Button>
          </span>
        </ConSuggerimento>
      </div>
      <div className="h-[560px] px-4 pt-2 pb-4">
        <GrigliaDati<RigaGrigliaTask> {...TABELLE_GRIGLIA["task-evm"]} columns={colonne} data={righe} onCellEdit={modifica} />
      </div>
      <FormNuovoTask percorso={percorso} onCreato={ricarica} />
      {riordino && (
        <DialogoRiordino
          percorso={percorso}
          task={tasks}
          onChiudi={() => setRiordino(false)}
          onApplicato={() => {
            setRiordino(false);
            void ricarica();
          }}
        />
      )}
    </div>
  );
}
