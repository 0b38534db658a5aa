import { useState } from "react";
import { Tabs } from "radix-ui";
import { MessaggioSchermata } from "@/componenti/Sezione";
import { unisciClassi } from "@/componenti/classi";
import { RIGHE_PRIMA_PAGINA, usaComando, usaComandoConArgomenti, usaPercorso } from "@/ponte/hooks";
import { SchedaAssegnazioni } from "./SchedaAssegnazioni";
import { SchedaRisorse } from "./SchedaRisorse";
import { SchedaTask } from "./SchedaTask";
import type { RigaAssegnazione, RigaRisorsa, RigaTaskEvm } from "./tipi";

/**
 * The three lists the tabs share. Loaded here once, so a task created in the Task tab or a resource created in the
 * Resources tab is at once in the Assignments tab's choices, and every tab's costs follow the same load. Resources
 * and assignments are asked for once a tab that shows them has been opened: the core answers one command at a
 * time, and on a large plan the assignments (8 MB at 50,000 tasks) would hold the task grid back. The task grid's
 * first rows come first, while the whole list is read.
 */
function usaElenchi(percorso: string | null, conRisorse: boolean) {
  const task = usaComando<RigaTaskEvm[]>("task_evm_elenco", percorso, { primaPagina: RIGHE_PRIMA_PAGINA });
  const risorse = usaComandoConArgomenti<RigaRisorsa[]>("risorse_elenco", percorso, conRisorse ? {} : null);
  const assegnazioni = usaComandoConArgomenti<RigaAssegnazione[]>("assegnazioni_elenco", percorso, conRisorse ? {} : null);
  return { task, risorse, assegnazioni };
}

const SCHEDE = [
  { valore: "task", etichetta: "Task" },
  { valore: "risorse", etichetta: "Resources" },
  { valore: "assegnazioni", etichetta: "Assignments" },
] as const;

const stileScheda =
  "relative h-9 px-4 text-sm font-medium text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring data-[state=active]:text-foreground data-[state=active]:after:absolute data-[state=active]:after:inset-x-2 data-[state=active]:after:bottom-0 data-[state=active]:after:h-0.5 data-[state=active]:after:bg-primary";

/**
 * Tasks and resources: three tabs, each mounted the first time it is shown and kept mounted after, so it keeps its
 * grid position and its forms while hidden. A tab never shown is not built: on a 50,000-task plan the Assignments
 * tab's task chooser alone is 50,000 options, seconds of work before the task grid could paint.
 */
export function SchermataTaskRisorse() {
  const percorso = usaPercorso();
  const [visitate, setVisitate] = useState<ReadonlySet<string>>(() => new Set(["task"]));
  const { task, risorse, assegnazioni } = usaElenchi(percorso, visitate.size > 1);
  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to manage tasks." />;
  return (
    <Tabs.Root
      defaultValue="task"
      onValueChange={(v) => setVisitate((prima) => (prima.has(v) ? prima : new Set([...prima, v])))}
      className="flex min-h-full flex-col bg-card"
    >
      <Tabs.List aria-label="Tasks and resources" className="flex border-b border-border-strong bg-zona-contesto px-2">
        {SCHEDE.map((s) => (
          <Tabs.Trigger key={s.valore} value={s.valore} className={stileScheda}>
            {s.etichetta}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      {SCHEDE.map((s) => (
        <Tabs.Content key={s.valore} value={s.valore} forceMount className={unisciClassi("data-[state=inactive]:hidden")}>
          {!visitate.has(s.valore) ? null : s.valore === "task" ? (
            <SchedaTask percorso={percorso} task={task} />
          ) : s.valore === "risorse" ? (
            <SchedaRisorse percorso={percorso} task={task} risorse={risorse} assegnazioni={assegnazioni} />
          ) : (
            <SchedaAssegnazioni percorso={percorso} task={task} risorse={risorse} assegnazioni={assegnazioni} />
          )}
        </Tabs.Content>
      ))}
    </Tabs.Root>
  );
}
