import { useRef, useState, type FormEvent } from "react";
import { Plus, Trash2 } from "lucide-react";
import {
  Button,
  CampoEtichettato,
  DialogoEliminazione,
  MessaggioSchermata,
  Sezione,
  stileCampo,
  stileCellaTabella,
  stileIntestazioneTabella,
  unisciClassi,
} from "@/componenti";
import { CampoData } from "@/formati";
import { eseguiAzione, invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { usaComando, usaComandoConArgomenti, usaPercorso } from "@/ponte/hooks";
import { ETICHETTE_TIPO_CAMPO, etichetta } from "./registri";
import type { CampoDailyReport, DatiGiorno, GiornoDailyReport } from "./tipi";
import { nuovaBozza, VistaGiorno, type BozzaGiorno } from "./VistaGiorno";

function TabellaGiorni({
  giorni,
  selezionato,
  onSeleziona,
  onElimina,
}: {
  giorni: GiornoDailyReport[];
  selezionato: number | null;
  onSeleziona: (id: number) => void;
  onElimina: (g: GiornoDailyReport) => void;
}) {
  if (giorni.length === 0) return <p className="text-sm text-muted-foreground">No daily report yet: create one below.</p>;
  return (
    <div className="max-h-72 overflow-auto rounded-md border">
      <table className="w-full border-collapse text-sm">
        <thead>
          <tr>
            <th className={unisciClassi(stileIntestazioneTabella, "w-32")}>Date</th>
            <th className={stileIntestazioneTabella}>Note</th>
            <th className={unisciClassi(stileIntestazioneTabella, "w-12")} />
          </tr>
        </thead>
        <tbody>
          {giorni.map((g) => (
            <tr
              key={g.id}
              data-giorno={g.data}
              aria-selected={g.id === selezionato}
              onClick={() => onSeleziona(g.id)}
              className={unisciClassi("cursor-pointer hover:bg-accent/50", g.id === selezionato && "bg-accent")}
            >
              <td className={unisciClassi(stileCellaTabella, "whitespace-nowrap tabular-num font-medium")}>{g.data}</td>
              <td className={unisciClassi(stileCellaTabella, "max-w-0 truncate text-muted-foreground")}>{g.nota ?? "—"}</td>
              <td className={stileCellaTabella}>
                <Button
                  type="button"
                  size="icon"
                  variant="ghost"
                  aria-label={`Remove daily report ${g.data}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    onElimina(g);
                  }}
                >
                  <Trash2 aria-hidden="true" />
                </Button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function SezioneCampi({ percorso, campi, onCambiati }: { percorso: string; campi: CampoDailyReport[]; onCambiati: () => Promise<void> }) {
  const [nome, setNome] = useState("");
  const [tipo, setTipo] = useState("number");

  const crea = async (e: FormEvent) => {
    e.preventDefault();
    const ok = await eseguiAzione(
      "Field not created",
      () => invocaComando(percorso, "daily_report_crea_campo", { nome, tipo }),
      "Field created",
    );
    if (!ok) return;
    setNome("");
    setTipo("number");
    await onCambiati();
  };

  const imposta = async (c: CampoDailyReport, attivo: boolean) => {
    if (await eseguiAzione("Field not updated", () => invocaComando(percorso, "daily_report_imposta_attivo_campo", { id: c.id, attivo }))) {
      await onCambiati();
    }
  };

  return (
    <Sezione titolo="Ad-hoc fields">
      <div className="flex flex-col gap-4">
        <p className="text-sm text-muted-foreground">
          Fields defined here show up on every daily report automatically — deactivating one hides it from future daily reports
          without losing values already recorded.
        </p>
        {campi.length === 0 ? (
          <p className="text-sm text-muted-foreground">No ad-hoc field yet: define one below (e.g. "Bad weather days").</p>
        ) : (
          <div className="max-w-2xl overflow-auto rounded-md border">
            <table className="w-full border-collapse text-sm">
              <thead>
                <tr>
                  <th className={stileIntestazioneTabella}>Name</th>
                  <th className={stileIntestazioneTabella}>Type</th>
                  <th className={stileIntestazioneTabella} />
                </tr>
              </thead>
              <tbody>
                {campi.map((c) => (
                  <tr key={c.id} data-campo-def={c.nome}>
                    <td className={unisciClassi(stileCellaTabella, "font-medium")}>{c.nome}</td>
                    <td className={stileCellaTabella}>{etichetta(ETICHETTE_TIPO_CAMPO, c.tipo)}</td>
                    <td className={stileCellaTabella}>
                      <label className="inline-flex items-center gap-1.5">
                        <input type="checkbox" className="size-4" checked={c.attivo} onChange={(e) => void imposta(c, e.target.checked)} />
                        Active
                      </label>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
        <form onSubmit={(e) => void crea(e)} className="flex max-w-2xl flex-wrap items-end gap-3">
          <div className="min-w-56 flex-1">
            <CampoEtichettato etichetta="Field name">
              <input required type="text" value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
            </CampoEtichettato>
          </div>
          <CampoEtichettato etichetta="Type">
            <select value={tipo} onChange={(e) => setTipo(e.target.value)} className={unisciClassi(stileCampo, "w-40")}>
              {Object.entries(ETICHETTE_TIPO_CAMPO).map(([v, e]) => (
                <option key={v} value={v}>
                  {e}
                </option>
              ))}
            </select>
          </CampoEtichettato>
          <Button type="submit">
            <Plus aria-hidden="true" />
            New field
          </Button>
        </form>
      </div>
    </Sezione>
  );
}

/** The site journal: one report per day with its note, its ad-hoc field values and its linked progress entries. */
export function SchermataDailyReport() {
  const percorso = usaPercorso();
  const [giorni, ricaricaGiorni] = usaComando<GiornoDailyReport[]>("daily_report_elenco_giorni", percorso);
  const [campi, ricaricaCampi] = usaComando<CampoDailyReport[]>("daily_report_elenco_campi", percorso);
  const [selezionato, setSelezionato] = useState<number | null>(null);
  const [dati, ricaricaDati] = usaComandoConArgomenti<DatiGiorno>(
    "daily_report_dati_giorno",
    percorso,
    selezionato === null ? null : { id: selezionato },
  );
  // The selected day's typed texts: a new draft whenever another day is selected.
  const bozza = useRef<{ giorno: number | null; testi: BozzaGiorno }>({ giorno: null, testi: nuovaBozza() });
  if (bozza.current.giorno !== selezionato) bozza.current = { giorno: selezionato, testi: nuovaBozza() };
  const [data, setData] = useState("");
  // The date field keeps its own text: a new key empties it after a day is created.
  const [chiaveData, setChiaveData] = useState(0);
  const [daEliminare, setDaEliminare] = useState<GiornoDailyReport | null>(null);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project for the Daily report." />;
  if (giorni === null || campi === null) return <MessaggioSchermata messaggio="Loading…" />;

  const crea = async (e: FormEvent) => {
    e.preventDefault();
    let nuovo: GiornoDailyReport;
    try {
      nuovo = await invocaComando<GiornoDailyReport>(percorso, "daily_report_crea_giorno", { data, nota: null });
    } catch (err) {
      mostraErrore("Daily report not created", err);
      return;
    }
    notifica("Daily report created");
    setData("");
    setChiaveData((k) => k + 1);
    setSelezionato(nuovo.id);
    await ricaricaGiorni();
  };

  const elimina = async (g: GiornoDailyReport) => {
    const ok = await eseguiAzione(
      "Daily report not removed",
      () => invocaComando(percorso, "daily_report_elimina_giorno", { id: g.id }),
      "Daily report removed",
    );
    if (!ok) return;
    if (g.id === selezionato) setSelezionato(null);
    await ricaricaGiorni();
  };

  // The loaded data may still be an earlier day's while the new one loads: it is shown only for its own day.
  const datiSelezionati = dati !== null && dati.giorno.id === selezionato ? dati : null;

  return (
    <div className="flex h-full min-h-0 flex-col overflow-auto bg-card" data-schermata="daily-report">
      <Sezione titolo="Days">
        <div className="flex flex-col gap-4">
          <TabellaGiorni giorni={giorni} selezionato={selezionato} onSeleziona={setSelezionato} onElimina={setDaEliminare} />
          <form onSubmit={(e) => void crea(e)} className="flex flex-wrap items-end gap-3">
            <div className="w-44">
              <CampoEtichettato etichetta="Date">
                <CampoData key={chiaveData} required value={data} onChange={setData} />
              </CampoEtichettato>
            </div>
            <Button type="submit">
              <Plus aria-hidden="true" />
              New daily report
            </Button>
            <p className="text-xs text-muted-foreground">The note and ad-hoc fields are filled in below, once the day is selected.</p>
          </form>
        </div>
      </Sezione>
      {selezionato !== null &&
        (datiSelezionati === null ? (
          <Sezione titolo="Selected day">
            <MessaggioSchermata messaggio="Loading…" />
          </Sezione>
        ) : (
          <VistaGiorno
            key={selezionato}
            percorso={percorso}
            dati={datiSelezionati}
            campi={campi}
            bozza={bozza.current.testi}
            ricarica={ricaricaDati}
            ricaricaGiorni={ricaricaGiorni}
          />
        ))}
      <SezioneCampi
        percorso={percorso}
        campi={campi}
        onCambiati={async () => {
          await ricaricaCampi();
          await ricaricaDati();
        }}
      />
      <DialogoEliminazione
        aperto={daEliminare !== null}
        onOpenChange={(aperto) => {
          if (!aperto) setDaEliminare(null);
        }}
        titolo="Delete daily report"
        descrizione={`The daily report for ${daEliminare?.data ?? ""} and all its field values will be permanently deleted. This cannot be undone.`}
        onConferma={() => {
          const g = daEliminare;
          if (g) void elimina(g);
        }}
      />
    </div>
  );
}
