import { useState, type FormEvent } from "react";
import { CalendarPlus, Plus, RefreshCw, X } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, MessaggioSchermata, Sezione } from "@/componenti/Sezione";
import { stileCampo, stileCellaTabella, stileIntestazioneTabella } from "@/componenti/stili";
import { CampoData, testoGiorniLavorativi } from "@/formati";
import { eseguiAzione, invocaComando, notifica } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import type { RigaCalendario } from "./tipi";

const GIORNI_SETTIMANA = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] as const;
const MASCHERA_INIZIALE = 31;

/** A holiday added to the sorted list, once. */
export function aggiungiFestivo(festivi: readonly string[], data: string): string[] {
  if (data === "" || festivi.includes(data)) return [...festivi];
  return [...festivi, data].sort();
}

function TabellaCalendari({
  calendari,
  onPredefinito,
}: {
  calendari: RigaCalendario[];
  onPredefinito: (c: RigaCalendario) => void;
}) {
  if (calendari.length === 0) {
    return <p className="text-sm text-muted-foreground">No schema: the project uses Mon-Fri with no holidays.</p>;
  }
  return (
    <div className="overflow-auto rounded-md border">
      <table className="w-full border-collapse text-sm">
        <thead>
          <tr>
            <th className={stileIntestazioneTabella}>Name</th>
            <th className={stileIntestazioneTabella}>Working days</th>
            <th className={stileIntestazioneTabella}>Holidays</th>
            <th className={stileIntestazioneTabella}>Status</th>
          </tr>
        </thead>
        <tbody>
          {calendari.map((c) => (
            <tr key={c.id} className="hover:bg-accent/50">
              <td className={`${stileCellaTabella} font-medium`}>{c.nome}</td>
              <td className={stileCellaTabella}>{testoGiorniLavorativi(c.maschera)}</td>
              <td className={`${stileCellaTabella} tabular-num`}>{c.festivi.length === 0 ? "—" : c.festivi.join(", ")}</td>
              <td className={stileCellaTabella}>
                {c.predefinito ? (
                  <span className="font-semibold text-semaforo-verde">project default</span>
                ) : (
                  <Button variant="outline" size="sm" onClick={() => onPredefinito(c)}>
                    Use for this project
                  </Button>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function FormNuovoCalendario({ percorso, ricarica }: { percorso: string; ricarica: () => Promise<void> }) {
  const [nome, setNome] = useState("");
  const [maschera, setMaschera] = useState(MASCHERA_INIZIALE);
  const [festivi, setFestivi] = useState<string[]>([]);
  const [festivo, setFestivo] = useState("");
  // The date field keeps its own text; a new key empties it after a holiday is added.
  const [chiaveCampo, setChiaveCampo] = useState(0);

  const crea = async (e: FormEvent) => {
    e.preventDefault();
    const fatto = await eseguiAzione(
      "Schema not created",
      () => invocaComando(percorso, "crea_calendario", { nome, maschera, festivi }),
      "Calendar schema created",
    );
    if (!fatto) return;
    setNome("");
    setMaschera(MASCHERA_INIZIALE);
    setFestivi([]);
    await ricarica();
  };

  return (
    <form onSubmit={crea} className="flex flex-col gap-4">
      <div className="max-w-sm">
        <CampoEtichettato etichetta="Schema name">
          <input required type="text" value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
        </CampoEtichettato>
      </div>
      <fieldset className="flex flex-col gap-1.5">
        <legend className="mb-1.5 text-xs font-medium">Working days</legend>
        <div className="flex flex-wrap gap-3">
          {GIORNI_SETTIMANA.map((g, bit) => (
            <label key={g} className="inline-flex items-center gap-1.5 text-sm">
              <input
                type="checkbox"
                checked={(maschera & (1 << bit)) !== 0}
                onChange={(e) => setMaschera((m) => (e.target.checked ? m | (1 << bit) : m & ~(1 << bit)))}
                className="size-4"
              />
              {g}
            </label>
          ))}
        </div>
      </fieldset>
      <div className="flex flex-col gap-1.5">
        <span className="text-xs font-medium">Holidays (non-working days even if on a weekday)</span>
        <div className="flex max-w-sm items-center gap-2">
          <CampoData key={chiaveCampo} value={festivo} onChange={setFestivo} aria-label="Holiday date" />
          <Button
            type="button"
            variant="outline"
            onClick={() => {
              if (festivo === "" || festivi.includes(festivo)) return;
              setFestivi((f) => aggiungiFestivo(f, festivo));
              setFestivo("");
              setChiaveCampo((k) => k + 1);
            }}
          >
            <Plus />
            Add holiday
          </Button>
        </div>
        {festivi.length > 0 && (
          <ul className="flex flex-wrap gap-1.5" aria-label="Chosen holidays">
            {festivi.map((d) => (
              <li key={d} className="inline-flex items-center gap-1 rounded-full border bg-muted px-2 py-0.5 text-xs tabular-num">
                {d}
                <button
                  type="button"
                  aria-label={`Remove ${d}`}
                  onClick={() => setFestivi((f) => f.filter((x) => x !== d))}
                  className="rounded-full p-0.5 hover:bg-accent"
                >
                  <X className="size-3" />
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div>
        <Button type="submit">
          <CalendarPlus />
          Create schema
        </Button>
      </div>
    </form>
  );
}

export function SchermataCalendari() {
  const percorso = usaPercorso();
  const [calendari, ricarica] = usaComando<RigaCalendario[]>("calendari_elenco", percorso);
  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to manage work calendars." />;
  if (!calendari) return <MessaggioSchermata messaggio="Loading…" />;

  const predefinito = async (c: RigaCalendario) => {
    const fatto = await eseguiAzione(
      "Schema not assigned",
      () => invocaComando(percorso, "imposta_calendario_predefinito", { calendarioId: c.id }),
      "Schema assigned to the project",
    );
    if (fatto) await ricarica();
  };
  const ricalcola = async () => {
    let n = 0;
    const fatto = await eseguiAzione("Recalculation failed", async () => {
      n = await invocaComando<number>(percorso, "ricalcola_durate");
    });
    if (!fatto) return;
    notifica(`Durations recalculated for ${n} tasks`);
    await ricarica();
  };

  return (
    <div className="min-h-full bg-card">
      <Sezione
        titolo="Calendar schemas"
        azioni={
          <Button variant="outline" size="sm" onClick={() => void ricalcola()}>
            <RefreshCw />
            Recalculate task durations
          </Button>
        }
      >
        <TabellaCalendari calendari={calendari} onPredefinito={(c) => void predefinito(c)} />
      </Sezione>
      <Sezione titolo="New schema">
        <FormNuovoCalendario percorso={percorso} ricarica={ricarica} />
      </Sezione>
    </div>
  );
}
