import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { defaultRangeExtractor, useVirtualizer, type Range, type VirtualItem } from "@tanstack/react-virtual";
import { Tooltip } from "radix-ui";
import { Info } from "lucide-react";
import { MessaggioSchermata, TooltipContent, unisciClassi } from "@/componenti";
import { moduloAccettabile } from "@/componenti/validazione";
import { CampoData } from "@/formati";
import { segna } from "@/formati/tempi";
import { usaComandoConArgomenti, usaElencoAPagine, usaPercorso } from "@/ponte/hooks";
import { COLONNA_AZIONI_FISSA, COLONNA_FISSA_1, COLONNA_FISSA_2, INTESTAZIONE_FISSA, Tabella, Th } from "@/schermate/analisi/Tabella";
import {
  indiceTariffe,
  inviaProposta,
  inviaUsaLeTariffe,
  moduloIniziale,
  suggerimentoDaIndice,
  type AssegnazioneUnita,
  type IndiceTariffe,
  type ModuloRiga,
  type RigaAvanzamento,
  type RisorsaTariffa,
} from "./avanzamento";
import { DialogoStoricoAvanzamento } from "./DialogoStoricoAvanzamento";
import { RigaProposta, type AzioniRiga } from "./RigaProposta";

/** A row with its note field and file control, before it is measured. */
const ALTEZZA_RIGA_STIMATA = 62;
/** Rows drawn beyond each edge of the view: a Tab from the last field in view finds the next row already there. */
const RIGHE_OLTRE_IL_BORDO = 8;

function SpiegazioneOre() {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <button
          type="button"
          aria-label="How actual hours and AC work"
          className="ml-1 inline-flex rounded-sm align-middle outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          <Info className="size-3.5" aria-hidden="true" />
        </button>
      </Tooltip.Trigger>
      <TooltipContent side="bottom" className="max-w-96 space-y-1.5 p-3 text-xs font-normal tracking-normal normal-case">
        <p className="font-semibold">Actual hours and AC</p>
        <p>These are the task&apos;s cumulative work hours up to the status date.</p>
        <p>
          If you don&apos;t enter AC by hand, the system calculates it: <strong>AC = hours × average rate</strong>.
        </p>
        <p>
          The average rate is weighted by the units of the resources assigned to the task: Σ(units × rate) ÷ Σ units. For
          each resource, the verified real hourly cost is used if available, otherwise the imported rate.
        </p>
        <p>
          Without hours or without resources assigned to the task, AC remains whatever was entered by hand (or zero). A
          manually entered value always takes precedence.
        </p>
        <p className="text-muted-foreground">The grey placeholder in the AC field shows the calculated value.</p>
      </TooltipContent>
    </Tooltip.Root>
  );
}


/** Progress proposals, one editable row per work task; nothing counts until Approvals accepts it. */
export function SchermataAvanzamento() {
  const percorso = usaPercorso();
  // The rows come first, a long list's first page before the rest. The rates and assignments behind the AC
  // suggestion are asked for once every row is in: the core answers one command at a time, and on a large plan
  // these two held the rows back by most of a second.
  const { dati: righe, ricarica, intera } = usaElencoAPagine<RigaAvanzamento[]>("avanzamento_elenco", percorso);
  const dopoLeRighe = intera ? {} : null;
  const [risorse] = usaComandoConArgomenti<RisorsaTariffa[]>("risorse_elenco", percorso, dopoLeRighe);
  const [assegnazioni] = usaComandoConArgomenti<AssegnazioneUnita[]>("assegnazioni_elenco", percorso, dopoLeRighe);
  const [modifiche, setModifiche] = useState<Record<string, ModuloRiga>>({});
  const [storicoUid, setStoricoUid] = useState<string | null>(null);
  // The rows whose proposal is on its way (or waiting for the rates): each stays locked until its own is done, so
  // that sending another row never frees one still in flight to be sent twice.
  const [inInvio, setInInvio] = useState<ReadonlySet<string>>(() => new Set());
  const inVolo = useRef(new Set<string>());
  // Empty: today. Kept for the whole screen, so a week's catch-up is entered against one status date.
  const [dataDiStato, setDataDiStato] = useState("");
  const moduloData = useRef<HTMLFormElement>(null);
  const indice = useMemo(() => indiceTariffe(risorse, assegnazioni), [risorse, assegnazioni]);
  // A proposal whose AC comes from its hours waits for the index; these are told when it is there.
  const attendonoIndice = useRef<((i: IndiceTariffe) => void)[]>([]);
  useEffect(() => {
    if (indice !== null) for (const avvisa of attendonoIndice.current.splice(0)) avvisa(indice);
  }, [indice]);

  // The rows' actions read the latest state through a ref, so that they never change identity and a keystroke in
  // one row leaves every other row's props as they were.
  const stato = useRef({ percorso, modifiche, dataDiStato, indice, ricarica });
  stato.current = { percorso, modifiche, dataDiStato, indice, ricarica };
  const azioni = useMemo<AzioniRiga>(
    () => ({
      // A row on its way takes no edit: its fields are locked, and what reached it anyway (a file chosen in a
      // dialog opened before) would be dropped with the row's edits once the proposal is recorded.
      cambia: (r, campo, valore) => {
        if (inVolo.current.has(r.uid)) return;
        setModifiche((m) => ({ ...m, [r.uid]: { ...(m[r.uid] ?? moduloIniziale(r)), [campo]: valore } }));
      },
      invia: (r) => {
        void (async () => {
          const { percorso: p, modifiche: tutte, dataDiStato: data, indice: pronto, ricarica: ricaricaElenco } = stato.current;
          const m = tutte[r.uid];
          if (!m || !p) return;
          // A status date that reads as no date would send the proposal to today's: it is refused, saying why.
          if (moduloData.current && !moduloAccettabile(moduloData.current, "Progress not recorded")) return;
          if (inVolo.current.has(r.uid)) return;
          inVolo.current.add(r.uid);
          setInInvio(new Set(inVolo.current));
          try {
            // Sent before the rates are in, an AC to be worked out from the hours would go as none at all.
            const ind =
              pronto === null && inviaUsaLeTariffe(m)
                ? await new Promise<IndiceTariffe>((avvisa) => attendonoIndice.current.push(avvisa))
                : pronto;
            // Rates that came for another project opened meanwhile are not this proposal's.
            if (stato.current.percorso !== p) return;
            const esito = await inviaProposta(p, r.uid, m, suggerimentoDaIndice(r.uid, m.ore, ind), data);
            if (esito === "rifiutata") return;
            setModifiche(({ [r.uid]: _, ...resto }) => resto);
            await ricaricaElenco();
          } finally {
            inVolo.current.delete(r.uid);
            setInInvio(new Set(inVolo.current));
          }
        })();
      },
      storico: setStoricoUid,
    }),
    [],
  );

  // Only the rows in view are in the page (each holds seven fields): on a 10,000-task plan building every row took
  // tens of seconds. The row holding the focus stays drawn when scrolled away, so typing is never cut short.
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const aFuoco = useRef<number | null>(null);
  const virtualizzatore = useVirtualizer({
    count: righe?.length ?? 0,
    getScrollElement: () => area,
    estimateSize: () => ALTEZZA_RIGA_STIMATA,
    overscan: RIGHE_OLTRE_IL_BORDO,
    getItemKey: (i) => righe?.[i]?.uid ?? i,
    rangeExtractor: useCallback((range: Range) => {
      const indici = defaultRangeExtractor(range);
      const f = aFuoco.current;
      if (f !== null && f < range.count && !indici.includes(f)) {
        indici.push(f);
        indici.sort((a, b) => a - b);
      }
      return indici;
    }, []),
  });

  useEffect(() => {
    if (righe !== null) segna(`avanzamento: ${righe.length} rows in the page`);
  }, [righe]);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to record progress." />;
  if (righe === null) return <MessaggioSchermata messaggio="Loading…" />;

  const inStorico = storicoUid === null ? undefined : righe.find((r) => r.uid === storicoUid);
  const elementi = virtualizzatore.getVirtualItems();
  const sotto = elementi.length === 0 ? 0 : virtualizzatore.getTotalSize() - (elementi.at(-1)?.end ?? 0);

  return (
    <div className="flex h-full min-h-0 flex-col bg-card" data-schermata="avanzamento">
      <div className="flex flex-wrap items-center gap-x-6 gap-y-2 border-b bg-zona-contesto px-4 py-2">
        <p className="min-w-0 flex-1 text-xs text-muted-foreground">
          Every proposal goes to approval immediately; the current value changes only once it is approved. AC is
          calculated from actual hours if you don&apos;t enter it by hand (see the icon next to &quot;Actual
          hours&quot;).
        </p>
        <form ref={moduloData} noValidate onSubmit={(e) => e.preventDefault()} className="shrink-0">
          <label className="flex items-center gap-2 text-xs">
            <span className="font-medium">Status date</span>
            <CampoData
              aria-label="Status date of the proposals"
              value={dataDiStato}
              onChange={setDataDiStato}
              placeholder="Today"
              className="h-7 w-36"
            />
          </label>
        </form>
      </div>
      <div className="min-h-0 flex-1 p-3">
        <Tabella className="h-full" riferimento={setArea}>
          <thead>
            <tr>
              {/* UID and task stay in view while the row's fields scroll sideways in the table's frame. */}
              <Th className={unisciClassi(COLONNA_FISSA_1, INTESTAZIONE_FISSA)}>UID</Th>
              <Th className={unisciClassi(COLONNA_FISSA_2, INTESTAZIONE_FISSA)}>Task</Th>
              <Th destra>Current</Th>
              <Th>New %</Th>
              <Th>Actual start</Th>
              <Th>Actual finish</Th>
              <Th destra>
                Actual hours
                <SpiegazioneOre />
              </Th>
              <Th destra>Cumulative AC (€)</Th>
              <Th>Note</Th>
              <Th>Latest proposal status</Th>
              <Th className={unisciClassi(COLONNA_AZIONI_FISSA, INTESTAZIONE_FISSA)}>
                <span className="sr-only">Actions</span>
              </Th>
            </tr>
          </thead>
          <tbody
            data-righe={righe.length}
            onFocus={(e) => {
              const n = Number((e.target as HTMLElement).closest("tr")?.dataset.index);
              aFuoco.current = Number.isInteger(n) ? n : null;
            }}
          >
            {elementi.map((v, n) => {
              const r = righe[v.index] as RigaAvanzamento;
              // The rows not drawn keep their height, before the first drawn row and in any gap (the focused row
              // kept drawn far from the view).
              const vuoto = v.start - (n === 0 ? 0 : (elementi[n - 1] as VirtualItem).end);
              return (
                <Fragment key={r.uid}>
                  {vuoto > 0 && <tr aria-hidden="true" style={{ height: vuoto }} />}
                  <RigaProposta
                  r={r}
                  modifica={modifiche[r.uid]}
                  indice={indice}
                  inInvio={inInvio.has(r.uid)}
                  azioni={azioni}
                  posizione={v.index}
                  misura={virtualizzatore.measureElement}
                  />
                </Fragment>
              );
            })}
            {sotto > 0 && <tr aria-hidden="true" style={{ height: sotto }} />}
          </tbody>
        </Tabella>
      </div>
      {storicoUid !== null && (
        <DialogoStoricoAvanzamento
          percorso={percorso}
          uid={storicoUid}
          nome={inStorico?.nome ?? storicoUid}
          onClose={() => setStoricoUid(null)}
        />
      )}
    </div>
  );
}
