// The status report screen: sections and company name on the left, the exact document on the right.
import { useEffect, useRef, useState } from "react";
import { Button, MessaggioSchermata, stileCampo } from "@/componenti";
import { usaPercorso } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { hashReport } from "./cornice";
import { usaDatiReport } from "./caricaDatiReport";
import { FrameReport, esportaHtml, stampa } from "./FrameReport";
import { CASELLE_SEZIONI, TUTTE_LE_SEZIONI, reportStato, sezioniReport, type SceltaSezioni } from "./sezioni";

export function BloccoSezione({ titolo, children }: { titolo: string; children: React.ReactNode }) {
  return (
    <section className="flex flex-col gap-2 border-b p-3 text-xs">
      <h3 className="text-xs font-semibold uppercase text-muted-foreground">{titolo}</h3>
      {children}
    </section>
  );
}

export function CaselleSezioni({ scelta, onScelta }: { scelta: SceltaSezioni; onScelta: (s: SceltaSezioni) => void }) {
  return (
    <>
      {CASELLE_SEZIONI.map((c) => (
        <label key={c.chiave} className="flex items-center gap-2">
          <input type="checkbox" checked={scelta[c.chiave]} onChange={(e) => onScelta({ ...scelta, [c.chiave]: e.target.checked })} />
          {c.etichetta}
        </label>
      ))}
    </>
  );
}

export function SchermataReport() {
  const percorso = usaPercorso();
  const userName = storeProgetto((s) => s.userName);
  const dati = usaDatiReport(percorso);
  const [scelta, setScelta] = useState<SceltaSezioni>(TUTTE_LE_SEZIONI);
  const [azienda, setAzienda] = useState("");
  const [html, setHtml] = useState<string | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);

  useEffect(() => {
    if (!dati) return;
    let valido = true;
    const sezioni = sezioniReport(dati, scelta);
    void hashReport(sezioni).then((h) => valido && setHtml(reportStato(dati, sezioni, h, azienda, userName)));
    return () => {
      valido = false;
    };
  }, [dati, scelta, azienda, userName]);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to generate a report." />;
  if (!dati || !html) return <MessaggioSchermata messaggio="Loading…" />;
  return (
    <div className="grid h-full min-h-0 grid-cols-[292px_1fr]">
      <div className="min-h-0 overflow-auto border-r">
        <BloccoSezione titolo="Sections">
          <CaselleSezioni scelta={scelta} onScelta={setScelta} />
        </BloccoSezione>
        <BloccoSezione titolo="Header / footer">
          <label className="flex flex-col gap-1">
            <span>Company name (optional)</span>
            <input value={azienda} onChange={(e) => setAzienda(e.target.value)} className={stileCampo} />
          </label>
          <p className="text-muted-foreground">
            Author: {userName === "—" ? "no active user" : userName}. Status date, scope and baseline come from the context bar above.
          </p>
        </BloccoSezione>
        <BloccoSezione titolo="Export">
          <Button type="button" size="sm" onClick={() => void esportaHtml("Export report", "report.html", html)}>
            Export HTML
          </Button>
          <Button type="button" size="sm" variant="outline" onClick={() => stampa(frame.current)}>
            Print / Export PDF
          </Button>
          <p className="text-muted-foreground">PDF export uses the system print dialog ("Save as PDF"), not a separate converter.</p>
        </BloccoSezione>
      </div>
      <div className="min-h-0 p-2">
        <FrameReport ref={frame} titolo="Report preview" html={html} />
      </div>
    </div>
  );
}
