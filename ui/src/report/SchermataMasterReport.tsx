// The master report of a period. Every daily report of the period must load: while one has not, or when one
// failed, the screen says so and keeps the export disabled, instead of printing the period as if it had no days.
import { useEffect, useMemo, useRef, useState } from "react";
import { Button, MessaggioSchermata, stileCampo } from "@/componenti";
import { CampoData } from "@/formati";
import { invocaComando } from "@/ponte/comandi";
import { usaComando, usaComandoConArgomenti, usaPercorso } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import type { DatiGiorno, GiornoDailyReport, RigaOpenPoint, RigaPunchItem } from "@/schermate/registri/tipi";
import { hashReport } from "./cornice";
import { usaDatiReport } from "./caricaDatiReport";
import { FrameReport, esportaHtml, stampa } from "./FrameReport";
import { TITOLO_ALLEGATO_1, TITOLO_ALLEGATO_2, corpoMaster, inSospeso, masterReport, periodoValido, plurale } from "./master";
import { BloccoSezione, CaselleSezioni } from "./SchermataReport";
import { TUTTE_LE_SEZIONI, sezioniReport, type SceltaSezioni, type VoceAvanzamento } from "./sezioni";

const giornoUtc = (ms: number) => new Date(ms).toISOString().slice(0, 10);

export type StatoGiorni = { stato: "caricamento" } | { stato: "errore"; messaggio: string } | { stato: "pronto"; giorni: DatiGiorno[] };

/** Every day of the period together; any failure is the period's state, never "no days". */
export function usaGiorniPeriodo(percorso: string | null, elenco: GiornoDailyReport[] | null, da: string, a: string): StatoGiorni {
  const ids = useMemo(
    () => (elenco && periodoValido(da, a) ? elenco.filter((g) => g.data >= da && g.data <= a).map((g) => g.id) : null),
    [elenco, da, a],
  );
  const chiave = ids ? ids.join(",") : null;
  const [s, setS] = useState<{ chiave: string; stato: StatoGiorni } | null>(null);
  useEffect(() => {
    if (!percorso || ids === null || chiave === null) return;
    let valido = true;
    Promise.all(ids.map((id) => invocaComando<DatiGiorno>(percorso, "daily_report_dati_giorno", { id })))
      .then((giorni) => valido && setS({ chiave, stato: { stato: "pronto", giorni } }))
      .catch((e) => valido && setS({ chiave, stato: { stato: "errore", messaggio: String(e) } }));
    return () => {
      valido = false;
    };
    // `chiave` stands for the ids.
  }, [percorso, chiave]);
  return s && s.chiave === chiave ? s.stato : { stato: "caricamento" };
}

export function SchermataMasterReport() {
  const percorso = usaPercorso();
  const userName = storeProgetto((s) => s.userName);
  const [da, setDa] = useState(() => giornoUtc(Date.now() - 7 * 86_400_000));
  const [a, setA] = useState(() => giornoUtc(Date.now()));
  const valido = periodoValido(da, a);
  const [elenco] = usaComando<GiornoDailyReport[]>("daily_report_elenco_giorni", percorso);
  const argomenti = useMemo(() => (valido ? { da, a } : null), [valido, da, a]);
  const [senzaGiorno] = usaComandoConArgomenti<VoceAvanzamento[]>("storico_avanzamento_senza_giorno", percorso, argomenti);
  const [punch] = usaComando<RigaPunchItem[]>("punch_list_elenco", percorso);
  const [open] = usaComando<RigaOpenPoint[]>("open_point_elenco", percorso);
  const dati = usaDatiReport(percorso);
  const giorni = usaGiorniPeriodo(percorso, elenco, da, a);
  const [scelta, setScelta] = useState<SceltaSezioni>(TUTTE_LE_SEZIONI);
  const [allegati, setAllegati] = useState({ punchList: true, openPoint: true });
  const [azienda, setAzienda] = useState("");
  const [aziendaDoc, setAziendaDoc] = useState("");
  const [html, setHtml] = useState<string | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);

  useEffect(() => {
    const t = setTimeout(() => setAziendaDoc(azienda), 400);
    return () => clearTimeout(t);
  }, [azienda]);

  const punchAperti = useMemo(() => inSospeso(punch ?? []), [punch]);
  const openAperti = useMemo(() => inSospeso(open ?? []), [open]);

  useEffect(() => {
    setHtml(null);
    if (!dati || !senzaGiorno || !punch || !open || giorni.stato !== "pronto" || !valido) return;
    let vivo = true;
    const opz = { sezioni: sezioniReport(dati, scelta), ...allegati, azienda: aziendaDoc, autore: userName, da, a };
    const corpo = corpoMaster(giorni.giorni, senzaGiorno, punchAperti, openAperti, opz);
    void hashReport(corpo).then((h) => vivo && setHtml(masterReport(dati, giorni.giorni.length, senzaGiorno.length, corpo, h, opz)));
    return () => {
      vivo = false;
    };
  }, [dati, senzaGiorno, punch, open, giorni, valido, scelta, allegati, aziendaDoc, userName, da, a, punchAperti, openAperti]);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to generate a Master report." />;
  const periodo = (
    <BloccoSezione titolo="Period">
      <div className="grid grid-cols-2 gap-2">
        <label className="flex flex-col gap-1">
          <span>From</span>
          <CampoData aria-label="From" value={da} onChange={setDa} />
        </label>
        <label className="flex flex-col gap-1">
          <span>To</span>
          <CampoData aria-label="To" value={a} onChange={setA} />
        </label>
      </div>
      {valido && giorni.stato === "pronto" && senzaGiorno && (
        <p className="text-muted-foreground">
          {plurale(giorni.giorni.length, "daily report", "daily reports")} · {plurale(senzaGiorno.length, "unlinked progress entry", "unlinked progress entries")} in
          this period
        </p>
      )}
      {valido && giorni.stato === "errore" && (
        <p role="alert" className="text-destructive">
          A daily report of this period could not be loaded ({giorni.messaggio}). Export stays disabled until every day is loaded.
        </p>
      )}
    </BloccoSezione>
  );
  if (!valido)
    return (
      <div className="grid h-full min-h-0 grid-cols-[292px_1fr]">
        <div className="border-r">{periodo}</div>
        <MessaggioSchermata messaggio="Pick a valid period (start date on or before end date)." />
      </div>
    );
  const pronto = html !== null && giorni.stato === "pronto";
  return (
    <div className="grid h-full min-h-0 grid-cols-[292px_1fr]">
      <div className="min-h-0 overflow-auto border-r">
        {periodo}
        <BloccoSezione titolo="Sections (final EVM snapshot)">
          <CaselleSezioni scelta={scelta} onScelta={setScelta} />
        </BloccoSezione>
        <BloccoSezione titolo="Attachments">
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={allegati.punchList} onChange={(e) => setAllegati({ ...allegati, punchList: e.target.checked })} />
            {TITOLO_ALLEGATO_1} ({punchAperti.length} outstanding)
          </label>
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={allegati.openPoint} onChange={(e) => setAllegati({ ...allegati, openPoint: e.target.checked })} />
            {TITOLO_ALLEGATO_2} ({openAperti.length} outstanding)
          </label>
        </BloccoSezione>
        <BloccoSezione titolo="Header / footer">
          <label className="flex flex-col gap-1">
            <span>Company name (optional)</span>
            <input value={azienda} onChange={(e) => setAzienda(e.target.value)} className={stileCampo} />
          </label>
          <p className="text-muted-foreground">Author: {userName === "—" ? "no active user" : userName}.</p>
        </BloccoSezione>
        <BloccoSezione titolo="Export">
          <Button type="button" size="sm" disabled={!pronto} onClick={() => html && void esportaHtml("Export master report", "master-report.html", html)}>
            Export HTML
          </Button>
          <Button type="button" size="sm" variant="outline" disabled={!pronto} onClick={() => stampa(frame.current)}>
            Print / Export PDF
          </Button>
        </BloccoSezione>
      </div>
      <div className="min-h-0 p-2">
        {giorni.stato === "errore" ? (
          <MessaggioSchermata messaggio="A daily report of this period could not be loaded: the master report is not produced." />
        ) : html ? (
          <FrameReport ref={frame} titolo="Master report preview" html={html} />
        ) : (
          <MessaggioSchermata messaggio="Loading…" />
        )}
      </div>
    </div>
  );
}
