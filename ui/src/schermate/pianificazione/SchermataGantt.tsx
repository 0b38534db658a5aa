import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Group, Panel, Separator } from "react-resizable-panels";
import { useShallow } from "zustand/react/shallow";
import { MessaggioSchermata } from "@/componenti/Sezione";
import { avvisoFaseSuccessiva, eseguiAzione, invocaComando } from "@/ponte/comandi";
import { RIGHE_PRIMA_PAGINA, usaComando, usaComandoConArgomenti, usaPercorso } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { misura } from "@/formati/tempi";
import { storeVersioneDati } from "@/stato/versioneDati";
import { BarraGantt } from "./BarraGantt";
import { usaLarghezzeColonneGantt } from "./colonneGantt";
import { ESPORTAZIONE_PIANIFICAZIONE } from "./esportazionePianificazione";
import { ALTEZZA_RIGA_GANTT, ALTEZZA_TESTATA_GANTT, impaginaGantt, LIVELLI_ZOOM_GANTT, type IdZoomGantt } from "./impaginaGantt";
import { LineaTempoGantt } from "./LineaTempoGantt";
import { TabellaGantt, type ModificheGantt } from "./TabellaGantt";
import type { RigaAssegnazione, RigaCalendario, RigaGantt } from "./tipi";
import { usaContestoEvm } from "./usaContestoEvm";
import { inPerimetroWbs } from "@/schermate/analisi";

const RIGHE_OLTRE = 12;
// Room below the last row, so that the last bar is never under the time line's scroll bar.
const MARGINE_FONDO = 16;

/** The default calendar: the flagged one, else the first listed. */
export function calendarioPredefinito(calendari: readonly RigaCalendario[] | null): RigaCalendario | null {
  if (!calendari) return null;
  return calendari.find((c) => c.predefinito) ?? calendari[0] ?? null;
}

function passoZoom(attuale: IdZoomGantt, verso: 1 | -1): IdZoomGantt {
  const i = LIVELLI_ZOOM_GANTT.findIndex((l) => l.id === attuale);
  return LIVELLI_ZOOM_GANTT[Math.min(Math.max(i + verso, 0), LIVELLI_ZOOM_GANTT.length - 1)].id;
}

export function SchermataGantt() {
  const percorso = usaPercorso();
  const contesto = storeProgetto(
    useShallow((s) => ({
      baselineId: s.baselineId,
      baseline: s.baseline,
      perimetro: s.perimetro,
      statusDate: s.statusDate,
      projectName: s.projectName,
      userName: s.userName,
    })),
  );
  const argomenti = useMemo(() => ({ baselineId: contesto.baselineId }), [contesto.baselineId]);
  // The first bars are drawn from the first page; the time line widens, if it must, once every task is there.
  const [righe] = usaComandoConArgomenti<RigaGantt[]>("gantt_elenco", percorso, argomenti, {
    primaPagina: RIGHE_PRIMA_PAGINA,
  });
  const [calendari] = usaComando<RigaCalendario[]>("calendari_elenco", percorso);
  const [esporta, setEsporta] = useState(false);
  // Only the export reads the assignments (8 MB at 50,000 tasks): asked for when it opens, not ahead of the chart.
  const [assegnazioni] = usaComandoConArgomenti<RigaAssegnazione[]>("assegnazioni_elenco", percorso, esporta ? {} : null);
  const { punto, codicePerimetro } = usaContestoEvm(percorso);

  const [zoom, setZoom] = useState<IdZoomGantt>("giorno");
  const [dipendenze, setDipendenze] = useState(true);
  const [larghezze, impostaLarghezza, salvaLarghezze] = usaLarghezzeColonneGantt();

  const calendario = useMemo(() => calendarioPredefinito(calendari), [calendari]);
  const px = LIVELLI_ZOOM_GANTT.find((l) => l.id === zoom)!.pxGiorno;
  const geo = useMemo(
    () => (righe ? misura(`Gantt layout (${righe.length})`, () => impaginaGantt(righe, calendario, px)) : null),
    [righe, calendario, px],
  );

  const tabellaRef = useRef<HTMLDivElement>(null);
  const lineaRef = useRef<HTMLDivElement>(null);
  const virtualizzatore = useVirtualizer({
    count: righe?.length ?? 0,
    getScrollElement: () => tabellaRef.current,
    estimateSize: () => ALTEZZA_RIGA_GANTT,
    overscan: RIGHE_OLTRE,
    scrollMargin: ALTEZZA_TESTATA_GANTT,
    getItemKey: (i) => righe?.[i]?.id ?? i,
  });
  const elementi = virtualizzatore.getVirtualItems();
  const altezzaTotale = (righe?.length ?? 0) * ALTEZZA_RIGA_GANTT + MARGINE_FONDO;

  const seguiTabella = useCallback(() => {
    if (tabellaRef.current && lineaRef.current) lineaRef.current.scrollTop = tabellaRef.current.scrollTop;
  }, []);

  // Over the time line the wheel moves the rows (through the table, which owns the vertical scroll) or, with Ctrl,
  // the zoom. A listener of its own, since React's wheel listener is passive and could not stop the page's zoom.
  const haGeo = geo !== null && geo.conDate > 0;
  useEffect(() => {
    const el = lineaRef.current;
    if (!el) return;
    const rotella = (e: WheelEvent) => {
      if (e.ctrlKey) {
        e.preventDefault();
        if (e.deltaY !== 0) setZoom((z) => passoZoom(z, e.deltaY < 0 ? -1 : 1));
        return;
      }
      if (e.deltaY !== 0 && !e.shiftKey && tabellaRef.current) {
        e.preventDefault();
        tabellaRef.current.scrollTop += e.deltaY;
      }
    };
    el.addEventListener("wheel", rotella, { passive: false });
    return () => el.removeEventListener("wheel", rotella);
  }, [haGeo]);

  // A new zoom keeps the same day at the left edge.
  const pxPrecedente = useRef(px);
  useEffect(() => {
    const el = lineaRef.current;
    if (el && pxPrecedente.current !== px) el.scrollLeft = (el.scrollLeft * px) / pxPrecedente.current;
    pxPrecedente.current = px;
  }, [px]);

  const dopoModifica = useCallback(() => storeVersioneDati.getState().aggiorna(), []);
  const modifiche = useMemo<ModificheGantt>(() => {
    const date = async (riga: RigaGantt, inizio: string | null, fine: string | null) => {
      if (!percorso) return;
      const fatto = await eseguiAzione("Dates not saved", () =>
        invocaComando(percorso, "task_imposta_pianificazione", { id: riga.id, inizio, fine }),
      );
      if (fatto) dopoModifica();
    };
    return {
      inizio: (riga, v) => void date(riga, v === "" ? null : v, riga.fine?.slice(0, 10) || null),
      fine: (riga, v) => void date(riga, riga.inizio?.slice(0, 10) || null, v === "" ? null : v),
      predecessori: (riga, v) =>
        void (async () => {
          if (!percorso) return;
          const fatto = await eseguiAzione("Predecessors not saved", () =>
            invocaComando(percorso, "task_imposta_predecessori", { id: riga.id, predecessori: v }),
          );
          if (fatto) dopoModifica();
        })(),
    };
  }, [percorso, dopoModifica]);

  const fuoriPerimetro = useCallback(
    (riga: RigaGantt) => codicePerimetro !== null && !inPerimetroWbs(riga.wbs, codicePerimetro),
    [codicePerimetro],
  );
  const spiDi = useCallback(
    (uid: string) =>
      punto && uid in punto.perTask ? { presente: true, spi: punto.perTask[uid].spi } : { presente: false, spi: null },
    [punto],
  );

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see the Gantt chart." />;
  if (!righe || !geo) return <MessaggioSchermata messaggio="Loading…" />;
  if (geo.conDate === 0) return <MessaggioSchermata messaggio="No task with planned dates to show." />;

  const Esportazione = ESPORTAZIONE_PIANIFICAZIONE.dialogo;
  return (
    <div className="flex h-full min-h-0 flex-col">
      <BarraGantt
        geo={geo}
        nomeCalendario={calendario?.nome ?? null}
        nomeBaseline={contesto.baseline}
        zoom={zoom}
        onZoom={setZoom}
        dipendenze={dipendenze}
        onDipendenze={setDipendenze}
        onEsporta={() => (Esportazione ? setEsporta(true) : avvisoFaseSuccessiva("Export PDF"))}
      />
      <Group id="gantt" orientation="horizontal" className="min-h-0 flex-1">
        <Panel id="gantt-tabella" defaultSize="44%" minSize="20%">
          <TabellaGantt
            righe={righe}
            elementi={elementi}
            altezzaTotale={altezzaTotale}
            larghezze={larghezze}
            onLarghezza={impostaLarghezza}
            onFineTrascinamento={salvaLarghezze}
            fuoriPerimetro={fuoriPerimetro}
            modifiche={modifiche}
            areaRef={tabellaRef}
            onScroll={seguiTabella}
          />
        </Panel>
        <Separator className="w-1 bg-border-strong transition-colors hover:bg-ring/50 data-[separator=active]:bg-ring/60" />
        <Panel id="gantt-timeline" defaultSize="56%" minSize="30%">
          <LineaTempoGantt
            righe={righe}
            geo={geo}
            px={px}
            elementi={elementi}
            altezzaTotale={altezzaTotale}
            statusDate={contesto.statusDate === "—" ? null : contesto.statusDate}
            dipendenze={dipendenze}
            fuoriPerimetro={fuoriPerimetro}
            spiDi={spiDi}
            areaRef={lineaRef}
          />
        </Panel>
      </Group>
      {esporta && Esportazione && assegnazioni !== null && (
        <Esportazione
          righe={righe}
          calendario={calendario}
          assegnazioni={assegnazioni}
          nomeProgetto={contesto.projectName}
          baseline={contesto.baseline}
          perimetro={contesto.perimetro}
          autore={contesto.userName}
          onClose={() => setEsporta(false)}
        />
      )}
    </div>
  );
}
