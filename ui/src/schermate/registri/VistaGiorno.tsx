import { useState, type FormEvent } from "react";
import { Link } from "lucide-react";
import { Button, Sezione, stileCampo, unisciClassi } from "@/componenti";
import { CasellaMarkdown } from "@/markdown";
import { eseguiAzione, invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { notaDaSalvare, testoAggancio, valoreDaSalvare } from "./registri";
import type { CampoDailyReport, DatiGiorno } from "./tipi";

/** The value texts of a day's fields by field id: what the inputs start from. */
function testiIniziali(dati: DatiGiorno): Record<number, string> {
  const t: Record<number, string> = {};
  for (const c of dati.campi) t[c.campoId] = c.valore ?? "";
  return t;
}

function CampoGiorno({
  campo,
  data,
  testo,
  onTesto,
  onSalva,
}: {
  campo: CampoDailyReport;
  data: string;
  testo: string;
  onTesto: (t: string) => void;
  onSalva: () => void;
}) {
  const invia = (e: FormEvent) => {
    e.preventDefault();
    onSalva();
  };
  const salva = (
    <Button type="submit" size="sm" variant="outline">
      Save
    </Button>
  );
  if (campo.tipo === "markdown") {
    return (
      <form onSubmit={invia} className="flex flex-col gap-1.5" data-campo={campo.nome}>
        <span className="text-xs font-medium">{campo.nome}</span>
        <CasellaMarkdown valore={testo} onChange={onTesto} titolo={`${campo.nome} — ${data}`} />
        <div className="flex justify-end">{salva}</div>
      </form>
    );
  }
  // A number is typed as text and checked on Save with the core's own grammar: a number input would hand over an
  // empty text for "12,5", and saving that would clear the stored value.
  const numeroErrato = campo.tipo === "number" && "errore" in valoreDaSalvare("number", testo);
  return (
    <form onSubmit={invia} className="flex flex-col gap-1.5" data-campo={campo.nome}>
      <span className="text-xs font-medium">{campo.nome}</span>
      <div className="flex items-center gap-2">
        {campo.tipo === "boolean" ? (
          <label className="inline-flex items-center gap-1.5 text-sm">
            <input type="checkbox" className="size-4" checked={testo === "1"} onChange={(e) => onTesto(e.target.checked ? "1" : "0")} />
            Yes
          </label>
        ) : (
          <input
            type="text"
            inputMode={campo.tipo === "number" ? "decimal" : undefined}
            aria-label={campo.nome}
            aria-invalid={numeroErrato || undefined}
            value={testo}
            onChange={(e) => onTesto(e.target.value)}
            className={unisciClassi(stileCampo, campo.tipo === "number" ? "w-36" : "min-w-0 flex-1", numeroErrato && "border-destructive focus-visible:ring-destructive")}
          />
        )}
        {salva}
      </div>
    </form>
  );
}

/**
 * What has been typed for the selected day, kept by the screen rather than by the day's view: the view may be
 * rebuilt while another input's save reloads the day, and what was typed must outlive it. A Save reads the text
 * from here, never from the render its handler came from, which may be older than the last keystroke.
 */
export interface BozzaGiorno {
  nota: string | null;
  testi: Record<number, string>;
}

export function nuovaBozza(): BozzaGiorno {
  return { nota: null, testi: {} };
}

/**
 * One day: its note, the forms of the active fields, and the attaching of its unlinked progress entries. The texts
 * start from the day's stored values and what is already in the draft, and stay while the same day reloads, so
 * saving one input never overwrites what is being typed in another.
 */
export function VistaGiorno({
  percorso,
  dati,
  campi,
  bozza,
  ricarica,
  ricaricaGiorni,
}: {
  percorso: string;
  dati: DatiGiorno;
  campi: CampoDailyReport[];
  bozza: BozzaGiorno;
  ricarica: () => Promise<void>;
  /** Reloads the list of days, which shows each day's note. */
  ricaricaGiorni: () => Promise<void>;
}) {
  const { giorno } = dati;
  const [nota, setNotaStato] = useState(() => bozza.nota ?? giorno.nota ?? "");
  const [testi, setTesti] = useState<Record<number, string>>(() => {
    bozza.testi = { ...testiIniziali(dati), ...bozza.testi };
    return bozza.testi;
  });
  const setNota = (t: string) => {
    bozza.nota = t;
    setNotaStato(t);
  };
  const scriviTesto = (id: number, t: string) => {
    bozza.testi = { ...bozza.testi, [id]: t };
    setTesti(bozza.testi);
  };
  const attivi = campi.filter((c) => c.attivo);
  // A field that comes into the day's data after the view opened (reactivated, or created meanwhile) starts from
  // its stored value: an empty input over a stored value would clear it at the next Save. Texts already there stay.
  const nuovi = dati.campi.filter((c) => !Object.hasOwn(testi, c.campoId));
  if (nuovi.length > 0) {
    const t = { ...bozza.testi };
    for (const c of nuovi) if (!Object.hasOwn(t, c.campoId)) t[c.campoId] = c.valore ?? "";
    bozza.testi = t;
    setTesti(t);
  }

  const salvaNota = async (e: FormEvent) => {
    e.preventDefault();
    await eseguiAzione("Note not saved", () =>
      invocaComando(percorso, "daily_report_modifica_nota", { id: giorno.id, nota: notaDaSalvare(bozza.nota ?? nota) }),
    "Note saved");
    await Promise.all([ricarica(), ricaricaGiorni()]);
  };

  const salvaCampo = async (campo: CampoDailyReport) => {
    const esito = valoreDaSalvare(campo.tipo, bozza.testi[campo.id] ?? "");
    if ("errore" in esito) {
      // Nothing is sent: the stored value stays as it was and the typed text stays for correcting.
      mostraErrore("Field value not saved", esito.errore);
      return;
    }
    const ok = await eseguiAzione("Field value not saved", () =>
      invocaComando(percorso, "daily_report_imposta_valore_campo", {
        giornoId: giorno.id,
        campoId: campo.id,
        valore: esito.valore,
      }),
    );
    if (ok) await ricarica();
  };

  const aggancia = async () => {
    let n: number;
    try {
      n = await invocaComando<number>(percorso, "daily_report_aggancia_avanzamenti", { id: giorno.id });
    } catch (e) {
      mostraErrore("Attach failed", e);
      return;
    }
    notifica(testoAggancio(n));
    await ricarica();
  };

  return (
    <Sezione
      titolo={`Day: ${giorno.data}`}
      azioni={
        <Button type="button" size="sm" variant="outline" onClick={() => void aggancia()}>
          <Link aria-hidden="true" />
          Attach unlinked progress ({dati.avanzamentiCollegati} already linked)
        </Button>
      }
    >
      <div className="flex flex-col gap-5">
        <form onSubmit={(e) => void salvaNota(e)} className="flex flex-col gap-1.5">
          <span className="text-xs font-medium">Note</span>
          <CasellaMarkdown valore={nota} onChange={setNota} placeholder="Observations for this day…" titolo={`Note — ${giorno.data}`} />
          <div className="flex justify-end">
            <Button type="submit" size="sm">
              Save note
            </Button>
          </div>
        </form>
        {attivi.length === 0 ? (
          <p className="text-sm text-muted-foreground">No active ad-hoc field: define one below to track something for this day.</p>
        ) : (
          <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
            {attivi.map((c) => (
              <div key={c.id} className={c.tipo === "markdown" ? "md:col-span-3" : undefined}>
                <CampoGiorno
                  campo={c}
                  data={giorno.data}
                  testo={testi[c.id] ?? ""}
                  onTesto={(t) => scriviTesto(c.id, t)}
                  onSalva={() => void salvaCampo(c)}
                />
              </div>
            ))}
          </div>
        )}
      </div>
    </Sezione>
  );
}
